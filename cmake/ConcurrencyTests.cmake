# Host threads and the message thread on one processor at once, with its editor open. Runs in
# every build; the ThreadSanitizer build (scripts/sanitize.sh) builds and runs only this suite.
vantrel_add_test (ConcurrencyTests
    tests/concurrency/ConcurrentHostTest.cpp
    tests/LatencyRaceTest.cpp
    tests/helpers/SettingsSandbox.cpp
    tests/helpers/SettingsSandbox.h)
