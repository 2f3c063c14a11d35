#pragma once

// The project's UI shader of the canvas tests: vertex colour times the
// "_MainTex" texel, blended by source alpha, the depth test from the global
// "kavio_GUIZTestMode", the colour mask from "_ColorMask" and the stencil
// test from "_Stencil", "_StencilComp" (8: always) and "_StencilOp".

#include <string>

namespace uitest
{
// The UI shader's text: one fixed-function pass drawing vertex colour x
// "_MainTex", blended over what is behind.
inline std::string UIShaderText()
{
    return "Shader \"Tests/UI\" {\n"
           " Properties {\n"
           "  _MainTex (\"Texture\", 2D) = \"white\" {}\n"
           "  _Stencil (\"Stencil\", Float) = 0\n"
           "  _StencilComp (\"Stencil comparison\", Float) = 8\n"
           "  _StencilOp (\"Stencil operation\", Float) = 0\n"
           "  _ColorMask (\"Colour mask\", Float) = 15\n"
           " }\n"
           " SubShader { Tags { \"Queue\" = \"Transparent\" } Pass {\n"
           "  Cull Off Lighting Off ZWrite Off ZTest [kavio_GUIZTestMode] Fog { Mode Off }\n"
           "  Blend SrcAlpha OneMinusSrcAlpha ColorMask [_ColorMask]\n"
           "  Stencil { Ref [_Stencil] Comp [_StencilComp] Pass [_StencilOp] }\n"
           "  BindChannels { Bind \"vertex\", vertex Bind \"texcoord\", texcoord Bind \"color\", color }\n"
           "  SetTexture [_MainTex] { combine texture * primary }\n"
           " } }\n"
           " Fallback Off\n"
           "}\n";
}

} // namespace uitest
