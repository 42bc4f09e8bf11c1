#include "e2e/XConnections.h"
#include "e2e/PassOn.h"

#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/un.h>

#include <atomic>
#include <cstddef>
#include <cstring>

// The host's own connect (e2e/PassOn.h): Xlib, loaded by each copy of JUCE in the process, reaches
// its server through it, so every attempt is seen, the plug-in's included, even one that finds no
// server at all.
namespace
{
std::atomic<long> attempts { 0 };

bool isXServerAddress (const sockaddr* address, socklen_t length)
{
    if (address == nullptr)
        return false;

    if (address->sa_family == AF_UNIX)
    {
        // An abstract socket's name starts with a zero byte, so the path is searched as bytes.
        const auto* unixAddress = reinterpret_cast<const sockaddr_un*> (address);
        const auto pathLength = length > offsetof (sockaddr_un, sun_path) ? length - offsetof (sockaddr_un, sun_path) : 0;
        static constexpr char folder[] = "/.X11-unix/X";
        return memmem (unixAddress->sun_path, pathLength, folder, sizeof (folder) - 1) != nullptr;
    }

    const auto isXPort = [] (in_port_t port) { return ntohs (port) >= 6000 && ntohs (port) < 6064; };

    if (address->sa_family == AF_INET)
        return isXPort (reinterpret_cast<const sockaddr_in*> (address)->sin_port);

    if (address->sa_family == AF_INET6)
        return isXPort (reinterpret_cast<const sockaddr_in6*> (address)->sin6_port);

    return false;
}
} // namespace

extern "C" int connect (int socket, const sockaddr* address, socklen_t length)
{
    static const auto passOn = brunolix::test::passOnTo<int (*) (int, const sockaddr*, socklen_t)> ("connect");

    if (isXServerAddress (address, length))
        ++attempts;

    return passOn (socket, address, length);
}

namespace brunolix::test
{
long xServerConnectionAttempts() noexcept { return attempts.load(); }
} // namespace brunolix::test
