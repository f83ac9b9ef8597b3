#pragma once

namespace vantrel
{
/** True only when the plug-in's message thread (WaitingMessageThread) sleeps
    with nothing ready for it, so that everything the calling thread posted to it before has
    been handled; false whenever that cannot be told. Lets a caller skip waiting for a thread
    that has nothing left to do. */
bool pluginMessageThreadHasSettled();
} // namespace vantrel
