// The bridge's operating state: only Running writes exchange files.
#pragma once

enum class OperatingState { kDisconnected = 0, kPaused = 1, kRunning = 2 };
