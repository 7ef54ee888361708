/*
 * Builds JSON text by appending to one string. Each adder writes its key through key(), then the
 * value, and returns the object so that calls chain. Keys and text values are escaped by
 * jsonString; number() and raw() append their argument unchecked, so the caller must pass valid
 * JSON.
 */
#include "cli/jsontext.h"

#include <cstdio>

std::string jsonString(std::string_view text)
{
    std::string out = "\"";
    for (const char c : text) {
        // Without the cast, a UTF-8 byte above 0x7F would be negative where char is signed and be
        // escaped as a control character.
        const auto u = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\') {
            out += '\\';
            out += c;
        } else if (c == '\n') {
            out += "\\n";
        } else if (c == '\t') {
            out += "\\t";
        } else if (c == '\r') {
            out += "\\r";
        } else if (u < 0x20) {
            char buf[8];
            std::snprintf(buf, sizeof buf, "\\u%04x", u);
            out += buf;
        } else {
            out += c; // UTF-8 passes as it is
        }
    }
    return out + '"';
}

void JsonObject::key(std::string_view k)
{
    // A body of one character holds no member yet, so the first key gets no comma.
    if (m_body.size() > 1)
        m_body += ',';
    m_body += jsonString(k);
    m_body += ':';
}

JsonObject& JsonObject::text(std::string_view k, std::string_view value)
{
    key(k);
    m_body += jsonString(value);
    return *this;
}

JsonObject& JsonObject::number(std::string_view k, std::string_view jsonNumber)
{
    key(k);
    m_body += jsonNumber;
    return *this;
}

JsonObject& JsonObject::integer(std::string_view k, std::int64_t value)
{
    key(k);
    m_body += std::to_string(value);
    return *this;
}

JsonObject& JsonObject::boolean(std::string_view k, bool value)
{
    key(k);
    m_body += value ? "true" : "false";
    return *this;
}

JsonObject& JsonObject::raw(std::string_view k, std::string_view json)
{
    key(k);
    m_body += json;
    return *this;
}
