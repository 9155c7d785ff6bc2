#pragma once

#include <string>

// The welcome page's picture carousel: the index starts at 127; each step
// moves it and shows image index % 4 (truncating, so a negative index shows
// nothing new). Step returns the image description, or empty when the step
// changes nothing.
class CCarousel {
public:
    std::wstring Step(bool forward);
    int Index() const { return m_Index; }

private:
    int m_Index = 127;
};
