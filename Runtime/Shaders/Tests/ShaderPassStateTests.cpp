#include "Runtime/Shaders/Tests/ShaderPassTestSupport.h"
