#include "AuditCompleteResponse22.h"

namespace {

// Hosts find this byte in a fresh audit-complete frame; the request's
// message id overwrites it whenever one is set.
constexpr byte FIRST_REQUEST_ID_BYTE = 0x01;

} // namespace

AuditCompleteResponse22::AuditCompleteResponse22() : CompletionResponse(TYPE, TYPE)
{
    data[REQUEST_MESSAGE_ID] = FIRST_REQUEST_ID_BYTE;
}

void AuditCompleteResponse22::setAuditMessageId(std::uint32_t id)
{
    setRequestMessageId(id);
}
