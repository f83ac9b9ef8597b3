// Finishes the plug-in description the framework's helper writes into the LV2 bundle (dsp.ttl),
// which cannot be told any of this: the plug-in's class and licence, decimal literals for the
// range of every atom:Float parameter (the helper writes whole numbers as integers), and no
// homepage or e-mail address that is empty or relative (the helper writes "<>" for an empty
// one; a bare address becomes a mailto: one). Read and written statement by statement through
// serd, the Turtle library lilv itself reads with, so the description stays the same graph
// otherwise. Fails, leaving the file as it was, when the description is not the shape it
// expects (no plug-in, or a licence already there): a framework that has changed its writer
// must be looked at, not patched blindly.
//   vantrel-lv2-turtle <dsp.ttl> <plug-in URI> <class URI> <licence URI>

#include <serd/serd.h>

#include <cstdio>
#include <cstring>
#include <set>
#include <string>

namespace
{
const std::string rdf = "http://www.w3.org/1999/02/22-rdf-syntax-ns#";
const std::string rdfs = "http://www.w3.org/2000/01/rdf-schema#";
const std::string lv2 = "http://lv2plug.in/ns/lv2core#";
const std::string xsd = "http://www.w3.org/2001/XMLSchema#";
const std::string atomFloat = "http://lv2plug.in/ns/ext/atom#Float";
const std::string doapLicense = "http://usefulinc.com/ns/doap#license";
const std::string foaf = "http://xmlns.com/foaf/0.1/";

struct Finisher
{
    std::string plugin, pluginClass, licence;
    SerdEnv* env = nullptr;
    SerdWriter* writer = nullptr;
    std::set<std::string> floatSubjects;
    bool sawPlugin = false, sawLicence = false;

    /** A node's full URI (a CURIE expanded), or its text for anything else. */
    std::string text (const SerdNode* node) const
    {
        if (node == nullptr || node->buf == nullptr)
            return {};

        if (node->type != SERD_CURIE)
            return reinterpret_cast<const char*> (node->buf);

        auto expanded = serd_env_expand_node (env, node);
        std::string result = expanded.buf != nullptr ? reinterpret_cast<const char*> (expanded.buf) : "";
        serd_node_free (&expanded);
        return result;
    }

    SerdStatus write (SerdStatementFlags flags, const SerdNode* graph, const SerdNode* subject, const SerdNode* predicate, const SerdNode* object,
                      const SerdNode* datatype, const SerdNode* lang)
    {
        return serd_writer_write_statement (writer, flags, graph, subject, predicate, object, datatype, lang);
    }

    SerdStatus statement (SerdStatementFlags flags, const SerdNode* graph, const SerdNode* subject, const SerdNode* predicate, const SerdNode* object,
                          const SerdNode* datatype, const SerdNode* lang)
    {
        const auto s = text (subject), p = text (predicate), o = text (object);

        if (p == doapLicense && s == plugin)
            sawLicence = true;

        // An empty or relative address says nothing true; a bare e-mail address gets its scheme.
        if ((p == foaf + "homepage" || p == foaf + "mbox") && object->type == SERD_URI && !serd_uri_string_has_scheme (object->buf))
        {
            if (p == foaf + "homepage" || o.find ('@') == std::string::npos)
                return SERD_SUCCESS;

            const auto mailto = "mailto:" + o;
            const auto address = serd_node_from_string (SERD_URI, reinterpret_cast<const uint8_t*> (mailto.c_str()));
            return write (flags, graph, subject, predicate, &address, datatype, lang);
        }

        if (p == rdfs + "range" && o == atomFloat)
            floatSubjects.insert (s);

        // Written before a parameter's range, its literals would stay as they are, and the
        // description's test says so.
        const auto isRangeValue = p == lv2 + "default" || p == lv2 + "minimum" || p == lv2 + "maximum";
        if (isRangeValue && object->type == SERD_LITERAL && text (datatype) == xsd + "integer" && floatSubjects.count (s) != 0)
        {
            const auto decimal = o + ".0";
            const auto decimalUri = xsd + "decimal";
            const auto literal = serd_node_from_string (SERD_LITERAL, reinterpret_cast<const uint8_t*> (decimal.c_str()));
            const auto decimalType = serd_node_from_string (SERD_URI, reinterpret_cast<const uint8_t*> (decimalUri.c_str()));
            return write (flags, graph, subject, predicate, &literal, &decimalType, lang);
        }

        const auto status = write (flags, graph, subject, predicate, object, datatype, lang);

        // The plug-in is an lv2:Plugin of its class, and carries its licence.
        if (status == SERD_SUCCESS && s == plugin && p == rdf + "type" && o == lv2 + "Plugin" && !sawPlugin)
        {
            sawPlugin = true;
            const auto classNode = serd_node_from_string (SERD_URI, reinterpret_cast<const uint8_t*> (pluginClass.c_str()));
            const auto licensePredicate = serd_node_from_string (SERD_URI, reinterpret_cast<const uint8_t*> (doapLicense.c_str()));
            const auto licenceNode = serd_node_from_string (SERD_URI, reinterpret_cast<const uint8_t*> (licence.c_str()));

            if (const auto added = write (0, graph, subject, predicate, &classNode, nullptr, nullptr); added != SERD_SUCCESS)
                return added;
            return write (0, graph, subject, &licensePredicate, &licenceNode, nullptr, nullptr);
        }

        return status;
    }
};

SerdStatus onPrefix (void* handle, const SerdNode* name, const SerdNode* uri)
{
    auto& finisher = *static_cast<Finisher*> (handle);
    serd_env_set_prefix (finisher.env, name, uri);
    return serd_writer_set_prefix (finisher.writer, name, uri);
}

SerdStatus onStatement (void* handle, SerdStatementFlags flags, const SerdNode* graph, const SerdNode* subject, const SerdNode* predicate,
                        const SerdNode* object, const SerdNode* datatype, const SerdNode* lang)
{
    return static_cast<Finisher*> (handle)->statement (flags, graph, subject, predicate, object, datatype, lang);
}

SerdStatus onEnd (void* handle, const SerdNode* node) { return serd_writer_end_anon (static_cast<Finisher*> (handle)->writer, node); }

int finish (const std::string& path, Finisher& finisher)
{
    const auto temporary = path + ".finishing";
    auto* out = std::fopen (temporary.c_str(), "wb");
    if (out == nullptr)
    {
        std::fprintf (stderr, "vantrel-lv2-turtle: cannot write %s\n", temporary.c_str());
        return 1;
    }

    finisher.env = serd_env_new (nullptr);
    auto* writerEnv = serd_env_new (nullptr);
    finisher.writer = serd_writer_new (SERD_TURTLE, static_cast<SerdStyle> (SERD_STYLE_ABBREVIATED | SERD_STYLE_CURIED), writerEnv, nullptr, serd_file_sink, out);
    auto* reader = serd_reader_new (SERD_TURTLE, &finisher, nullptr, nullptr, onPrefix, onStatement, onEnd);

    const auto read = serd_reader_read_file (reader, reinterpret_cast<const uint8_t*> (path.c_str()));
    const auto written = serd_writer_finish (finisher.writer);

    serd_reader_free (reader);
    serd_writer_free (finisher.writer);
    serd_env_free (writerEnv);
    serd_env_free (finisher.env);
    const auto closed = std::fclose (out) == 0;

    const char* problem = nullptr;
    if (read != SERD_SUCCESS || written != SERD_SUCCESS || !closed)
        problem = "cannot be read or written as Turtle";
    else if (!finisher.sawPlugin)
        problem = "describes no plug-in of that URI as an lv2:Plugin";
    else if (finisher.sawLicence)
        problem = "already names a licence: the framework writes one now, so this step must go";

    if (problem != nullptr || std::rename (temporary.c_str(), path.c_str()) != 0)
    {
        std::fprintf (stderr, "vantrel-lv2-turtle: %s %s\n", path.c_str(), problem != nullptr ? problem : "cannot be replaced");
        std::remove (temporary.c_str());
        return 1;
    }

    return 0;
}
} // namespace

int main (int argc, char** argv)
{
    if (argc != 5)
    {
        std::fprintf (stderr, "usage: %s <dsp.ttl> <plug-in URI> <class URI> <licence URI>\n", argv[0]);
        return 2;
    }

    Finisher finisher;
    finisher.plugin = argv[2];
    finisher.pluginClass = argv[3];
    finisher.licence = argv[4];
    return finish (argv[1], finisher);
}
