#pragma once
#include <QString>

// Addresses of the remote services. Each is a setting ("vimbokelve.endpoints.<name>" in the user defaults) with
// the real service as its default; tests point them at local servers.
namespace Endpoints {
QString githubWebHost();    // "github.com"
QString bitbucketWebHost(); // "bitbucket.org"
QString githubApiBase();    // "https://api.github.com"
QString bitbucketApiBase(); // "https://api.bitbucket.org/2.0"
QString anthropicApiBase(); // "https://api.anthropic.com"
QString openaiApiBase();    // "https://api.openai.com"
QString geminiApiBase();    // "https://generativelanguage.googleapis.com"

// The product's help page; fixed, not a setting.
QString helpPage(); // "https://vimbokelve.org/help"

// Sets (or, with an empty value, clears) one override, e.g. set("githubApiBase", "http://127.0.0.1:1234").
void set(const QString& name, const QString& value);
}
