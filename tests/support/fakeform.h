// A form made of plain maps, for testing the transactions without a window. It records the
// messages shown, the lamp in front and the timer, and can run a hook while a message is "open"
// (to model events that arrive during a modal box).
#pragma once

#include "transactions/form.h"
#include "ui/controltable.h"

#include <array>
#include <functional>
#include <string>
#include <vector>

struct ShownMessage
{
    std::string text;
    MessageIcon icon = MessageIcon::None;
    std::string title;
};

class FakeForm : public Form
{
public:
    FakeForm()
    {
        // The window's initial texts: its control table's, then the start-up's station "1".
        for (int i = 0; i < kFieldCount; ++i)
            set(static_cast<Field>(i), controlText(fieldName(static_cast<Field>(i))));
        set(Field::txtStationID, "1");
        colors.fill(-1);
    }

    std::string text(Field f) const override { return texts[idx(f)]; }
    void setText(Field f, std::string_view t) override
    {
        texts[idx(f)] = std::string(t);
        ++writes[idx(f)];
    }
    void setTextColor(Field f, std::uint32_t rgb) override { colors[idx(f)] = rgb; }
    void bringToFront(Lamp l) override
    {
        lamp = l;
        lampHistory.push_back(l);
    }
    void setTimerInterval(int ms) override { timerInterval = ms; }
    void setTimerEnabled(bool on) override { timerEnabled = on; }
    void showMessage(std::string_view t, MessageIcon icon, std::string_view title) override
    {
        messages.push_back({std::string(t), icon, std::string(title)});
        if (whileMessageOpen)
            whileMessageOpen();
    }

    void set(Field f, std::string_view t) { texts[idx(f)] = std::string(t); }
    std::string lastMessage() const
    {
        return messages.empty() ? std::string() : messages.back().text;
    }

    std::array<std::string, kFieldCount> texts{};
    std::array<int, kFieldCount> writes{};
    std::array<std::int64_t, kFieldCount> colors{};
    Lamp lamp = Lamp::NotConnected;
    std::vector<Lamp> lampHistory;
    int timerInterval = 0;
    bool timerEnabled = false;
    std::vector<ShownMessage> messages;
    std::function<void()> whileMessageOpen;

private:
    static std::size_t idx(Field f) { return static_cast<std::size_t>(f); }
};
