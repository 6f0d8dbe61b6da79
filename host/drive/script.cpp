#include "host/drive/script.h"

namespace vrd7::host {

namespace {

bool matches(const Requests& which, const Request& request)
{
    return (which.parId == ParId::none || which.parId == request.parId) &&
           which.channel.value_or(request.channel) == request.channel &&
           which.road.value_or(request.road) == request.road;
}

bool catches(Requests& which, const Request& request)
{
    if (which.toCatch == 0 || !matches(which, request))
        return false;
    if (which.toPass != 0) {
        --which.toPass;
        return false;
    }
    if (which.toCatch != Requests::always)
        --which.toCatch;
    return true;
}

} // namespace

Treatment Script::treatmentOf(const Request& request)
{
    Treatment treatment;
    for (Rule& rule : rules_) {
        if (catches(rule.which, request))
            treatment = rule.treatment;
    }
    return treatment;
}

} // namespace vrd7::host
