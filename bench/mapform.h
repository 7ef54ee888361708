// The window's Form without a window: texts in an array, with a hook on every text change.
// With it the round trip of the tool's own code (serial layer and transactions) is timed apart
// from the widgets that show the values.
#pragma once

#include "transactions/form.h"
#include "ui/controltable.h"

#include <array>
#include <functional>
#include <string>

class MapForm : public Form
{
public:
    MapForm()
    {
        // The window's initial texts: its control table's, then the start-up's station "1".
        for (int i = 0; i < kFieldCount; ++i)
            set(static_cast<Field>(i), controlText(fieldName(static_cast<Field>(i))));
        set(Field::txtStationID, "1");
    }

    std::string text(Field f) const override { return m_texts[index(f)]; }
    void setText(Field f, std::string_view t) override
    {
        std::string& slot = m_texts[index(f)];
        if (slot == t)
            return;
        slot.assign(t);
        if (onChange)
            onChange(f);
    }
    void setTextColor(Field, std::uint32_t) override {}
    void bringToFront(Lamp) override {}
    void setTimerInterval(int) override {}
    void setTimerEnabled(bool) override {}
    void showMessage(std::string_view, MessageIcon, std::string_view) override { ++messages; }

    void set(Field f, std::string_view t) { m_texts[index(f)].assign(t); }

    std::function<void(Field)> onChange;
    int messages = 0;

private:
    static std::size_t index(Field f) { return static_cast<std::size_t>(f); }
    std::array<std::string, kFieldCount> m_texts{};
};
