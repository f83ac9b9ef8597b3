/*
 * Hands a press on the overlay to onClick, when set.
 */
#include "LogoOverlay.h"

LogoOverlay::~LogoOverlay() = default;

void LogoOverlay::mouseDown (const juce::MouseEvent&)
{
    if (onClick != nullptr)
        onClick();
}
