#pragma once
// Shared libraries opened on the first call instead of at every start of the program. A unit
// defines the library's entry points that the tree calls, under their own names (the library's
// header, included first, keeps each signature honest: a mismatch is an overload and the link
// fails), and each forwards to the library's function, looked up once.

namespace glint {

// The function `name` of the library known to the dynamic loader as `soname`. Raises Exception
// naming the library when it cannot be opened or lacks the function.
void* LibraryFunction(const char* soname, const char* name);

} // namespace glint

#define GLINT_ON_FIRST_USE(soname, ret, name, params, args)                                      \
    ret name params                                                                              \
    {                                                                                            \
        static const auto real = reinterpret_cast<decltype(&name)>(glint::LibraryFunction(soname, #name)); \
        return real args;                                                                        \
    }
