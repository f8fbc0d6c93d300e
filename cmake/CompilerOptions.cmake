# Warnings are errors everywhere; ZULD_SANITIZE builds everything under
# AddressSanitizer and UndefinedBehaviorSanitizer.
option(ZULD_SANITIZE "Build with AddressSanitizer and UBSan" OFF)
option(ZULD_FUZZ "Build the libFuzzer targets (clang only)" OFF)

add_compile_options(-Wall -Wextra -Werror)

if(ZULD_SANITIZE)
  add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  add_link_options(-fsanitize=address,undefined)
endif()

if(WIN32)
  add_link_options(-static -static-libgcc -static-libstdc++)
endif()
