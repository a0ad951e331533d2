# Turns a file into a C++ source that defines it as a byte array:
#   cmake -DINPUT=file -DOUTPUT=file.cpp -DHEADER=include.h -DSYMBOL=name -P embed_file.cmake
# The array is zelko::SYMBOL and its length zelko::SYMBOLSize.
file(READ "${INPUT}" content HEX)
get_filename_component(input_name "${INPUT}" NAME)
string(LENGTH "${content}" hex_length)
math(EXPR size "${hex_length} / 2")
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${content}")
# Break the initializer into lines of 32 bytes so the source stays readable.
string(REPEAT "0x[0-9a-f][0-9a-f]," 32 line_pattern)
string(REGEX REPLACE "(${line_pattern})" "\\1\n    " bytes "${bytes}")
file(WRITE "${OUTPUT}.tmp"
"// Generated from ${input_name}; do not edit.\n"
"#include \"${HEADER}\"\n\n"
"namespace zelko {\n\n"
"extern const unsigned char ${SYMBOL}[] = {\n    ${bytes}\n};\n"
"extern const int32_t ${SYMBOL}Size = ${size};\n\n"
"}  // namespace zelko\n")
file(RENAME "${OUTPUT}.tmp" "${OUTPUT}")
