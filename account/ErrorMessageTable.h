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

    // The whole catalogue, read-only.
    const std::map<int, std::string> &general() const { return generalMessages; }
    const std::map<int, std::map<int, std::string>> &interfaces() const
    {
        return interfaceMessages;
    }
    const std::map<int, std::string> &codes() const { return codeMessages; }

private:
    void fillInterfaceMessages();
    void fillCodeMessages();

    std::map<int, std::string> generalMessages;
    std::map<int, std::map<int, std::string>> interfaceMessages;
    std::map<int, std::string> codeMessages;
};
