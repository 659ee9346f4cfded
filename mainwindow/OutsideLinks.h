#pragma once

#include <QString>

// The outside web pages that the header's pop-ups open in the browser. Their
// addresses are settings in "Set.ini" of the data folder ([Url] Help, Service,
// Feedback, Group); the program only reads that file.
namespace outside {

enum class Page
{
    Help,
    Service,
    Feedback,
    Group
};

// The configured address, or empty when there is none.
QString address(Page page);

// Hands the page's address to the desktop's browser. An empty address, or one
// that is not an http or https address, opens nothing. True when handed on.
bool open(Page page);

} // namespace outside
