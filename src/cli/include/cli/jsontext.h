// One JSON object on one line, built key by key in the order given, for --json output. Keys are
// stable English words; numbers go in as the texts the caller already formed (valid JSON
// numbers), strings are escaped here.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

std::string jsonString(std::string_view text);

class JsonObject
{
public:
    JsonObject& text(std::string_view key, std::string_view value);
    JsonObject& number(std::string_view key, std::string_view jsonNumber);
    JsonObject& integer(std::string_view key, std::int64_t value);
    JsonObject& boolean(std::string_view key, bool value);
    // Already JSON: an array or an object.
    JsonObject& raw(std::string_view key, std::string_view json);

    std::string str() const { return m_body + "}"; }

private:
    void key(std::string_view k);
    std::string m_body = "{";
};
