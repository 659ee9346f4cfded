#pragma once

#include <map>
#include <string>

// The account service's result codes as Chinese messages (UTF-8): in the context
// of the interface type that produced them, or by code alone. Fixed data, built
// once on first use and only read afterwards, from any thread.
class ErrorMessageTable
{
public:
    ErrorMessageTable();
    ~ErrorMessageTable();

    static ErrorMessageTable &instance();

    // The interface type's own message, else the general one; empty when neither has it.
    static std::string lookup(int interfaceType, int code);
    // The message of the code-only list; empty when absent.
    static std::string lookupCode(int code);

private:
    friend struct ErrorMessageTableContents; // the tests read the maps whole

    void fillInterfaceMessages();
    void fillCodeMessages();

    std::map<int, std::string> generalMessages;
    std::map<int, std::map<int, std::string>> interfaceMessages;
    std::map<int, std::string> codeMessages;
};
