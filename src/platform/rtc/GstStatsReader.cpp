/*
 * Flattens webrtcbin's nested statistics reply into a list of entries with JSON fields. The outer
 * walk takes each field that is itself a structure as one entry, and the inner walk copies those
 * of its values that have a plain JSON form. The results hold nothing of the reply, so they can
 * leave the thread that answers the promise after it is gone.
 */
#include "GstStatsReader.h"

namespace rtc {

namespace {

std::optional<Json> plainValue(const GValue *value)
{
    // The type has to match exactly, so an enum does not pass as an integer. 64-bit values keep
    // their signedness and are not squeezed through a double.
    switch (G_VALUE_TYPE(value)) {
    case G_TYPE_STRING: {
        const gchar *text = g_value_get_string(value);
        // A null string becomes an empty one, so the field stays present and is still a string.
        return Json(text ? text : "");
    }
    case G_TYPE_BOOLEAN:
        return Json(g_value_get_boolean(value) != FALSE);
    case G_TYPE_INT:
        return Json(g_value_get_int(value));
    case G_TYPE_UINT:
        return Json(g_value_get_uint(value));
    case G_TYPE_INT64:
        return Json(g_value_get_int64(value));
    case G_TYPE_UINT64:
        return Json(g_value_get_uint64(value));
    case G_TYPE_DOUBLE:
        return Json(g_value_get_double(value));
    default:
        return std::nullopt; // enums and nested structures: nothing the report needs
    }
}

} // namespace

std::vector<RawStatsEntry> readRawStats(const GstStructure *reply)
{
    std::vector<RawStatsEntry> entries;
    if (!reply) {
        return entries;
    }
    gst_structure_foreach(
        reply,
        [](GQuark, const GValue *value, gpointer data) -> gboolean {
            // Returning TRUE goes on to the next field, whereas FALSE would end the walk and lose
            // the entries after it.
            if (!GST_VALUE_HOLDS_STRUCTURE(value)) {
                return TRUE;
            }
            const GstStructure *stats = gst_value_get_structure(value);
            RawStatsEntry entry;
            entry.type = gst_structure_get_name(stats);
            gst_structure_foreach(
                stats,
                [](GQuark field, const GValue *fieldValue, gpointer target) -> gboolean {
                    auto &raw = *static_cast<RawStatsEntry *>(target);
                    // A value without a plain form is left out altogether, so whoever reads the
                    // fields must expect some to be absent.
                    if (auto plain = plainValue(fieldValue)) {
                        raw.fields[g_quark_to_string(field)] = std::move(*plain);
                    }
                    return TRUE;
                },
                &entry);
            // The id can be looked up only once the inner walk has filled the fields. An entry
            // whose id is absent or not a string is kept, with an empty id.
            const auto id = entry.fields.find("id");
            entry.id = id != entry.fields.end() && id->is_string() ? id->get<std::string>()
                                                                   : std::string();
            static_cast<std::vector<RawStatsEntry> *>(data)->push_back(std::move(entry));
            return TRUE;
        },
        &entries);
    return entries;
}

std::vector<RawStatsEntry> readStatsReply(GstPromise *promise)
{
    // No reply and a reply without entries both give an empty list, so the caller cannot tell them
    // apart.
    return gst_promise_wait(promise) == GST_PROMISE_RESULT_REPLIED
        ? readRawStats(gst_promise_get_reply(promise))
        : std::vector<RawStatsEntry>{};
}

} // namespace rtc
