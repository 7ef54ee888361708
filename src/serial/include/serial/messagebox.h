// A modal message as the tool shows it: one fixed text, an OK button, an optional icon and a
// title (empty: the application's title). Implemented by the window; faked in tests.
#pragma once

#include <string_view>

enum class MessageIcon
{
    None,
    Warning,
    Critical,
    Information,
};

class MessagePresenter
{
public:
    virtual ~MessagePresenter() = default;
    // Returns when the user has closed the box; other events may run meanwhile.
    virtual void showMessage(std::string_view text, MessageIcon icon = MessageIcon::None,
                             std::string_view title = {}) = 0;
};
