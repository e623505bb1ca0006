// The chat line's script commands: "#LOAD SCRIPT ", "#AIVALUE " and "#AILET ".
#pragma once

// Runs the line when it is one of the script commands (compared without regard to case) and
// returns true; any other line returns false and is left to the rest of the chat parser.
bool ChatScriptCommand(const char* line);
