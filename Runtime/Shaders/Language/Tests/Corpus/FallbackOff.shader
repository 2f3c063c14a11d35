// Fallback Off: the flag, and no name.
Shader "Corpus/FallbackOff" { SubShader { Pass { } } Fallback Off }
