#pragma once

#include <dlfcn.h>

// The host executable defines a few C library functions itself (and exports them, see
// CMakeLists.txt), so that the plug-in it loads calls them too. Each passes every call on to the
// definition that would have been called otherwise: the C library's, or a sanitizer's, which then
// still sees the call.
namespace brunolix::test
{
/** The next definition of `name` after the host's own. */
template <typename Function>
Function passOnTo (const char* name)
{
    return reinterpret_cast<Function> (dlsym (RTLD_NEXT, name));
}
} // namespace brunolix::test
