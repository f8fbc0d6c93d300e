/*
 * Starts the server from its command line and runs it until it ends. The options decide which
 * files are loaded: credentials, a script and a catalogue fixture are each optional. What was
 * loaded becomes a chain of handlers, with the default one added last. The exit code is 2 for a
 * usage error, 1 for a later exception and 0 for help; otherwise it is what the server returns.
 */
#include "CatalogueFixture.h"
#include "CatalogueService.h"
#include "CommandLine.h"
#include "Credentials.h"
#include "DefaultHandler.h"
#include "Script.h"
#include "Server.h"

#include <cstdio>
#include <exception>
#include <optional>

int main(int argc, char** argv)
{
    Options options;
    try {
        options = parseCommandLine(argc, argv);
    } catch (const UsageError& e) {
        std::fprintf(stderr, "mmserver: %s\nTry \"mmserver --help\".\n", e.what());
        return 2;
    }
    if (options.help) {
        std::fputs(usageText().c_str(), stdout);
        return 0;
    }
    try {
        Credentials credentials =
            options.credentialsPath.empty() ? Credentials() : Credentials::load(options.credentialsPath);
        // The handlers are declared before the server, so they are destroyed after it.
        std::optional<Script> script;
        if (!options.scriptPath.empty())
            script.emplace(Script::load(options.scriptPath));
        catalogue::Catalogue objects;
        std::optional<catalogue::CatalogueService> cataloguing;
        if (!options.cataloguePath.empty()) {
            // The fixture is loaded before the service is made, so a bad file ends the program
            // before anything listens.
            catalogue::loadFixtureFile(objects, options.cataloguePath);
            cataloguing.emplace(objects);
        }
        DefaultHandler fallback;

        Server server(options.server, std::move(credentials));
        // Handlers in the order they are asked: the script's rules, then
        // the catalogue, then the default answers.
        if (script)
            server.addHandler(*script);
        if (cataloguing)
            server.addHandler(*cataloguing);
        server.addHandler(fallback);
        return server.run();
    } catch (const std::exception& e) {
        // Bad files, a bad listen address, or a socket that cannot listen.
        std::fprintf(stderr, "mmserver: %s\n", e.what());
    }
    return 1;
}
