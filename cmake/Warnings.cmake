# Warnings every target of ours compiles with; -Werror only in the dev preset.
function(tn_warnings target)
  target_compile_options(${target} PRIVATE
    -Wall -Wextra -Wold-style-cast -Wnon-virtual-dtor -Woverloaded-virtual)
  if(TN_WERROR)
    target_compile_options(${target} PRIVATE -Werror)
  endif()
endfunction()
