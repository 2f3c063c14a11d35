# Writes a header that holds a text file as a C++ string:
#   cmake -DINPUT=file.shader -DOUTPUT=file.h -DNAME=kSymbol -P EmbedShaderText.cmake
file(READ "${INPUT}" text)
file(WRITE "${OUTPUT}.tmp" "// Made from ${INPUT} at build time.\ninline constexpr char ${NAME}[] = R\"kavio_text(${text})kavio_text\";\n")
file(COPY_FILE "${OUTPUT}.tmp" "${OUTPUT}" ONLY_IF_DIFFERENT)
file(REMOVE "${OUTPUT}.tmp")
