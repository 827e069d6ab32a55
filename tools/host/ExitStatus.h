#pragma once

namespace corvane::host {

// The exit statuses of the host's commands.
constexpr int kDecided = 0;
constexpr int kUnreadable = 1;
constexpr int kBadArguments = 2;
constexpr int kUndecided = 3;
constexpr int kWriteFailed = 4;
constexpr int kUnchecked = 5;

}  // namespace corvane::host
