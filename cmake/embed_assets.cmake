# pomki_embed_assets(target root files...): a static library holding every
# file as a byte array, looked up by its path relative to root ("util.lua").
function(pomki_embed_assets target root)
  set(out_dir ${CMAKE_BINARY_DIR}/embedded)
  set(generated "")
  set(index "")
  set(decls "")
  set(n 0)
  foreach(file IN LISTS ARGN)
    file(RELATIVE_PATH rel ${root} ${file})
    set(cpp ${out_dir}/asset_${n}.cpp)
    add_custom_command(
      OUTPUT ${cpp}
      COMMAND ${CMAKE_COMMAND} -DIN=${file} -DOUT=${cpp} -DSYMBOL=pomki_asset_${n}
              -P ${CMAKE_SOURCE_DIR}/cmake/embed_one.cmake
      DEPENDS ${file} ${CMAKE_SOURCE_DIR}/cmake/embed_one.cmake
      COMMENT "Embedding assets/${rel}")
    list(APPEND generated ${cpp})
    string(APPEND decls "extern const unsigned char pomki_asset_${n}[]; extern const std::size_t pomki_asset_${n}_size;\n")
    string(APPEND index "    {\"${rel}\", {reinterpret_cast<const char*>(pomki_asset_${n}), pomki_asset_${n}_size}},\n")
    math(EXPR n "${n} + 1")
  endforeach()
  set(index_cpp ${out_dir}/asset_index.cpp)
  file(CONFIGURE OUTPUT ${index_cpp} CONTENT
"// Generated: the table of embedded assets.
#include <cstddef>
#include <map>
#include <string>
#include <string_view>
${decls}
namespace embedded {
const std::map<std::string, std::string_view, std::less<>>& table() {
  static const std::map<std::string, std::string_view, std::less<>> files = {
${index}  };
  return files;
}
}  // namespace embedded
" @ONLY)
  add_library(${target} STATIC ${generated} ${index_cpp})
endfunction()
