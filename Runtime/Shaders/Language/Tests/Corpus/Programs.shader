// Programs with named sub-programs for several platforms (parsed for
// OpenGL: the others are skipped), keywords and every parameter line.
Shader "Corpus/Programs" {
SubShader {
    Pass {
        Program "vp" {
            SubProgram "opengl " {
                Keywords { "DIRECTIONAL" "SHADOWS_OFF" "LIGHTMAP_ON" }
                Bind "vertex" Vertex
                Bind "normal" Normal
                Bind "texcoord" TexCoord0
                Vector 5 [_MainTex_ST]
                Matrix 9 [_Object2World]
                "!!ARBvp1.0 PARAM c[13] = { program.local[0..4] }; END"
            }
            SubProgram "d3d9 " {
                Keywords { "DIRECTIONAL" "SKIPPED_KEYWORD" }
                Bind "vertex" Vertex
                Matrix 0 [glstate_matrix_mvp]
                Vector 4 [_MainTex_ST]
                "vs_2_0
                def c5, 1, 0, 0, 0"
            }
            SubProgram "gles " { Keywords { "POINT" } "#ifdef VERTEX
            void main() {}
            #endif" }
            SubProgram "opengl " {
                Keywords { "POINT" "MY_KEYWORD" }
                "!!ARBvp1.0 MOV result.position, vertex.position; END"
            }
        }
        Program "fp" {
            SubProgram "opengl " {
                Keywords { "DIRECTIONAL" }
                Float 0 [_Shininess]
                Vector 1 [_Color] 3
                ScalarInt 2 [_Count]
                VectorInt 3 [_Ints] 2
                ScalarBool 4 [_Flag]
                VectorBool 5 [_Flags] 3
                Matrix 6 [_Proj] 3
                ConstBuffer "$Globals" 36
                Vector 0 [_Tint]
                Matrix 16 [_World]
                BindCB "$Globals" 0
                SetBuffer 1 [_Buffer]
                SetTexture 0 [_MainTex] 2D 0
                SetTexture 1 [_Cube] CUBE
                SetTexture [_Volume] 3D
                "!!ARBfp1.0 END"
                "!!ARBfp1.0 MOV result.color, fragment.color; END"
            }
            SubProgram "d3d11 " { "ps_4_0" }
        }
    }
}
}
