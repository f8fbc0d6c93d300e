/*
 * Fills a request template from left to right, taking one value for each placeholder and giving up
 * on the first "%s" value that isSafeValue rejects.
 */
#include "RequestFormat.h"

#include "ServerExchange.h"

#include <stdexcept>

std::optional<std::string> formatRequest(const char* format, const std::vector<std::string>& values)
{
    std::string text;
    std::size_t next = 0;
    for (const char* p = format; *p != '\0'; ++p) {
        if (*p != '%' || (p[1] != 's' && p[1] != 'r')) {
            text += *p;
            continue;
        }
        // Too few values is a mistake in the calling code, not in the input, hence an exception
        // instead of an empty result.
        if (next >= values.size()) {
            throw std::logic_error(std::string("request template with too few values: ") + format);
        }
        const std::string& v = values[next++];
        if (p[1] == 's' && !ServerExchange::isSafeValue(v)) {
            return std::nullopt;
        }
        text += v;
        // Skips the placeholder's letter; the loop itself steps past the "%".
        ++p;
    }
    return text;
}
