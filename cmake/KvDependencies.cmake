# Debian's packages, found once for every area.
find_package(PkgConfig REQUIRED)
find_package(Threads REQUIRED)
find_package(ZLIB REQUIRED)
find_package(CURL REQUIRED)
find_package(PNG REQUIRED)
find_package(Freetype REQUIRED)
find_package(nlohmann_json 3.11 REQUIRED)
pkg_check_modules(LUAJIT REQUIRED IMPORTED_TARGET luajit)
pkg_check_modules(EGL REQUIRED IMPORTED_TARGET egl)
pkg_check_modules(GLES2 REQUIRED IMPORTED_TARGET glesv2)
pkg_check_modules(LIBDEFLATE REQUIRED IMPORTED_TARGET libdeflate)
if(KV_WINDOW)
  pkg_check_modules(SDL2 REQUIRED IMPORTED_TARGET sdl2)
endif()

# tolua++ and lua-cjson come as static libraries built for the Lua 5.1 interface, which LuaJIT provides.
find_library(TOLUA_LIBRARY NAMES libtolua++5.1.a tolua++5.1 REQUIRED)
find_path(TOLUA_INCLUDE_DIR tolua++.h REQUIRED)
find_program(TOLUA_EXECUTABLE tolua++5.1 REQUIRED)
add_library(kv_tolua STATIC IMPORTED GLOBAL)
set_target_properties(kv_tolua PROPERTIES IMPORTED_LOCATION ${TOLUA_LIBRARY})
target_include_directories(kv_tolua INTERFACE ${TOLUA_INCLUDE_DIR})
target_link_libraries(kv_tolua INTERFACE PkgConfig::LUAJIT)

# Debian's cjson archive is not position-independent, so a shared library (the one a JVM loads in the
# bridge's tests) takes the package's shared build of the same code instead.
find_library(CJSON_LIBRARY NAMES liblua5.1-cjson.a REQUIRED)
find_library(CJSON_SHARED_LIBRARY NAMES liblua5.1-cjson.so REQUIRED)
add_library(kv_cjson INTERFACE)
target_link_libraries(kv_cjson INTERFACE
  "$<IF:$<STREQUAL:$<TARGET_PROPERTY:TYPE>,SHARED_LIBRARY>,${CJSON_SHARED_LIBRARY},${CJSON_LIBRARY}>"
  PkgConfig::LUAJIT)

find_package(GTest REQUIRED)
include(GoogleTest)

# The JDK's JNI headers (the start-up entries and the bridge to the Java shell are built against them).
file(GLOB kv_jdk_includes /usr/lib/jvm/java-17-openjdk-*/include /usr/lib/jvm/default-java/include)
find_path(KV_JNI_INCLUDE_DIR jni.h HINTS ${kv_jdk_includes} $ENV{JAVA_HOME}/include REQUIRED)
add_library(kv_jni_headers INTERFACE)
target_include_directories(kv_jni_headers INTERFACE ${KV_JNI_INCLUDE_DIR} ${KV_JNI_INCLUDE_DIR}/linux)
