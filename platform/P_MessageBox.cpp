#include "platform/P_System.h"

#include <cstdio>
#include <string>

namespace plat
{
// Standard error until a window exists; CR line breaks become new lines there.
void ShowMessageBox(const char* caption, const char* text)
{
    std::string body = text ? text : "";
    for (size_t i = 0; i < body.size(); ++i)
        if (body[i] == '\r')
        {
            if (i + 1 < body.size() && body[i + 1] == '\n')
                body.erase(i, 1);
            else
                body[i] = '\n';
        }
    std::fprintf(stderr, "%s: %s\n", caption ? caption : "", body.c_str());
    std::fflush(stderr);
}
} // namespace plat
