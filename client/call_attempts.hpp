#pragma once
// The one road of every remote call of the client core: attempts with a
// time-out each, a filter that drops replies answering something else, and
// the acceptance rule. Both channels (product and data service) use it.

#include <spdlog/spdlog.h>

#include "base/tal_state.hpp"

namespace talvor::zmt_impl {

/// How a call ended.
enum class CallOutcome {
  kAccepted,  ///< a reply of this call arrived with its success flag set
  kRefused,   ///< a reply of this call arrived with its success flag cleared
  kNoReply,   ///< every attempt failed: write refused or time-out
};

/// OK for an accepted call, FAULT otherwise.
inline TalState StateOf(CallOutcome outcome) {
  return _MakeTalState(outcome == CallOutcome::kAccepted ? OK : FAULT);
}

/// Makes up to `attempts` calls of `request` on `client` (no pause between
/// them), each waiting `timeout_sec` for a reply for which `answers` holds;
/// other replies are dropped while the attempt waits on. The first such reply
/// ends the call: accepted when `succeeded` holds for it, else refused and
/// never retried. `reply` holds the reply that ended the call. Logs "Remote
/// procedure failed" or "Failed to send remote call or server reply timeout"
/// at debug level. A client not yet created makes no call.
template <class Client, class Request, class Reply, class Answers, class Succeeded>
CallOutcome CallWithAttempts(Client* client, const Request& request, Reply& reply, int attempts, double timeout_sec,
                             Answers answers, Succeeded succeeded) {
  if (client == nullptr) {
    spdlog::debug("Remote call before its channel was created");
    return CallOutcome::kNoReply;
  }
  const typename Client::ReplyFilter filter(answers);
  for (int attempt = 0; attempt < attempts; ++attempt) {
    if (client->Call(request, reply, timeout_sec, filter)) {
      if (succeeded(reply)) {
        return CallOutcome::kAccepted;
      }
      spdlog::debug("Remote procedure failed");
      return CallOutcome::kRefused;
    }
  }
  spdlog::debug("Failed to send remote call or server reply timeout");
  return CallOutcome::kNoReply;
}

}  // namespace talvor::zmt_impl
