/* Preloaded into the app by the save test. A write of the settings (any file whose path starts with
   BRUNOLIX_STALL_WRITES_TO) that carries a document, not the few bytes of a probe, writes half its
   bytes and stops the process, as a kill in the middle of the save would find it; the test then
   kills it. */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

enum { documentBytes = 64 };

ssize_t write (int fd, const void* data, size_t count)
{
    static ssize_t (*realWrite) (int, const void*, size_t);

    if (realWrite == NULL)
        realWrite = (ssize_t (*) (int, const void*, size_t)) dlsym (RTLD_NEXT, "write");

    const char* prefix = getenv ("BRUNOLIX_STALL_WRITES_TO");

    if (prefix != NULL && count > documentBytes)
    {
        char link[64], path[4096];
        snprintf (link, sizeof link, "/proc/self/fd/%d", fd);
        const ssize_t length = readlink (link, path, sizeof path - 1);

        if (length > 0)
        {
            path[length] = 0;

            if (strncmp (path, prefix, strlen (prefix)) == 0)
            {
                realWrite (fd, data, count / 2);
                raise (SIGSTOP);
            }
        }
    }

    return realWrite (fd, data, count);
}
