# Sourced by the script tests. Their checks say nothing while they pass; a test that
# fails says so in one line, every failed check on it, whatever lines a check quotes.
failures=0
failed=""

# Notes a failed check: what was expected and what came instead.
fail() {
    local what=$*
    failures=$((failures + 1))
    failed+="${failed:+; }${what//$'\n'/ | }"
}

# The one line of a failing test; nothing when every check passed.
say_failures() {
    ((failures == 0)) || echo "FAIL ($failures of the checks): $failed"
}
