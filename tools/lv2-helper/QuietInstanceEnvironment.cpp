// Linked into JUCE's LV2 manifest helper, which the LV2 bundle's build step runs: the helper loads
// the plug-in and creates an instance to describe it. Before that instance exists, this switches
// its newsfeed off and, unless the caller chose a documents folder, gives it a scratch folder that
// is removed afterwards, so that a build never reaches the network or the user's folders.
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

namespace
{
struct QuietInstanceEnvironment
{
    std::filesystem::path scratch;

    QuietInstanceEnvironment()
    {
        ::setenv ("LUSTRINE_NEWSFEED", "off", 1);

        if (std::getenv ("LUSTRINE_DOCUMENTS_ROOT") != nullptr)
            return;

        std::error_code error;
        auto pattern = (std::filesystem::temp_directory_path (error) / "lustrine-lv2-helper-XXXXXX").string();
        if (! error && ::mkdtemp (pattern.data()) != nullptr)
        {
            scratch = pattern;
            ::setenv ("LUSTRINE_DOCUMENTS_ROOT", pattern.c_str(), 1);
        }
    }

    ~QuietInstanceEnvironment()
    {
        std::error_code ignored;
        if (! scratch.empty())
            std::filesystem::remove_all (scratch, ignored);
    }
};

const QuietInstanceEnvironment environment;
} // namespace
