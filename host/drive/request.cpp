#include "host/drive/request.h"

#include <ostream>

namespace vrd7::host {

Buffer writtenData(ParId id, Bytes field)
{
    const ParForm form = formOf(id);
    Buffer data(field.begin(), field.end());
    if (form.isSegmented()) {
        // Its length; only an acyclic request can bring more along.
        if (data.size() <= Value::capacity)
            data.resize(sizeof(u32));
    } else if (form.known && id != ParId::writeSegment && id != ParId::writeLastSegment) {
        data.resize(form.length);
    }
    return data;
}

Write write(ParId id, f64 number)
{
    return write(id, Value::fromNumber(id, number));
}

Write write(ParId id, const Value& value)
{
    return {id, writtenData(id, value.bytes())};
}

std::ostream& operator<<(std::ostream& out, const DriveMessage& message)
{
    return out << "error " << errorNumber(message.number) << ", info " << message.info;
}

std::ostream& operator<<(std::ostream& out, const Write& write)
{
    return out << toString(write.parId) << " := " << toString(write.parId, write.data);
}

std::ostream& operator<<(std::ostream& out, const LoggedRequest& request)
{
    constexpr const char* roads[] = {"cyclic", "acyclic", "broadcast"};
    out << request.time.count() << " us, " << roads[raw(request.road)] << ", channel " << int{request.channel} << ": ";
    if (request.isWrite)
        out << Write{request.parId, request.data};
    else
        out << "read " << toString(request.parId);
    if (request.refusal)
        return out << " -> " << *request.refusal;
    return out << (request.carriedOut ? "" : " -> not carried out");
}

} // namespace vrd7::host
