#pragma once

#include <memory>

#include "platform/http.h"

namespace kiso::platform {

// libcurl behind IHttpClient: only http and https, redirects followed among those two, the
// limits' connect and whole-transfer time-outs, and no more body than the limit (the rest is cut
// off and the transfer ends there).
std::unique_ptr<IHttpClient> OpenCurlHttp(const THttpLimits& limits = {});

}  // namespace kiso::platform
