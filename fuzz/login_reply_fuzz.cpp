// The game server's login reply as the client reads it: a record text, a secret and a status,
// or nothing; never a member written back out, however deep the reply nests.

#include "fuzz/fuzz_support.h"
#include "online/server_parsing_service.h"
#include "online/server_replies.h"

VELUNOR_FUZZ_TARGET(input) {
    const std::string reply(input);
    auto login = DUXServerParsingService::ReadLoginReply(reply);
    if (!login) return;
    // What the reader takes is a part of the reply, never more than it.
    FUZZ_CHECK(login->data.size() <= reply.size() && login->secret.size() <= reply.size());
    FUZZ_CHECK(server_replies::ParseBounded(reply).has_value());
}
