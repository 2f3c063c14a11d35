// The clear shader: a quad over the viewport, drawn by the render-target
// clear where the device cannot clear part of a target. Pass N clears what
// the clear flags N name (1 colour, 2 depth, 4 stencil): the quad lies on the
// far plane, so a depth write stores the farthest depth, and a stencil write
// stores 0. The colour comes with the quad's vertices.
Shader "Hidden/Internal-Clear" {
SubShader {
    ZTest Always
    Cull Off
    Lighting Off
    Fog { Mode Off }
    BindChannels {
        Bind "vertex", vertex
        Bind "color", color
    }
    // Pass 0: nothing.
    Pass {
        ColorMask 0
        ZWrite Off
    }
    // Pass 1: colour.
    Pass {
        ColorMask RGBA
        ZWrite Off
    }
    // Pass 2: depth.
    Pass {
        ColorMask 0
        ZWrite On
    }
    // Pass 3: colour, depth.
    Pass {
        ColorMask RGBA
        ZWrite On
    }
    // Pass 4: stencil.
    Pass {
        ColorMask 0
        ZWrite Off
        Stencil { Ref 0 Comp Always Pass Replace }
    }
    // Pass 5: colour, stencil.
    Pass {
        ColorMask RGBA
        ZWrite Off
        Stencil { Ref 0 Comp Always Pass Replace }
    }
    // Pass 6: depth, stencil.
    Pass {
        ColorMask 0
        ZWrite On
        Stencil { Ref 0 Comp Always Pass Replace }
    }
    // Pass 7: colour, depth, stencil.
    Pass {
        ColorMask RGBA
        ZWrite On
        Stencil { Ref 0 Comp Always Pass Replace }
    }
}
Fallback Off
}
