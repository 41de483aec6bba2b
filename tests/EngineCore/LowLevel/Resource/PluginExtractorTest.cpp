#include "EngineCore/LowLevel/Core/Files/Crc32.h"
#include "EngineCore/LowLevel/Resource/PakFile.h"
#include "authoring/PackWriter.h"
#include "support/ByteBuilder.h"
#include "support/FileServices.h"

#include <gmock/gmock.h>
#include <openssl/pem.h>
#include <openssl/rsa.h>
#include <openssl/sha.h>
#include <openssl/x509v3.h>

#include <regex>

namespace Corvane::EngineCore {
namespace {

using namespace Testing;
using Authoring::PackWriter;
using testing::IsEmpty;
using testing::UnorderedElementsAre;

const std::string kManifest = "Plugins/P/Contents/Manifest.xml";
const std::string kLibrary = "Plugins/P/Contents/iOS/p.so";
const std::string kExtra = "Plugins/P/Contents/iOS/extra.so";

// A throw-away key and certificate; without an issuer, an authority.
struct Identity {
    explicit Identity(const char* name, const Identity* issuer = nullptr)
    {
        X509* own = certificate.get();
        X509_set_version(own, X509_VERSION_3);
        X509_gmtime_adj(X509_getm_notBefore(own), -3600);
        X509_gmtime_adj(X509_getm_notAfter(own), 3600);
        X509_set_pubkey(own, key.get());
        X509_NAME_add_entry_by_txt(X509_get_subject_name(own), "CN", MBSTRING_ASC,
                                   reinterpret_cast<const uint8_t*>(name), -1, -1, 0);
        if (!issuer) {
            issuer = this;
            X509_EXTENSION* authority = X509V3_EXT_conf_nid(nullptr, nullptr, NID_basic_constraints, "CA:TRUE");
            X509_add_ext(own, authority, -1);
            X509_EXTENSION_free(authority);
        }
        X509_set_issuer_name(own, X509_get_subject_name(issuer->certificate.get()));
        X509_sign(own, issuer->key.get(), EVP_sha256());
    }

    std::string Pem() const
    {
        const std::shared_ptr<BIO> memory(BIO_new(BIO_s_mem()), BIO_free);
        PEM_write_bio_X509(memory.get(), certificate.get());
        char* text = nullptr;
        const long size = BIO_get_mem_data(memory.get(), &text);
        return {text, size_t(size)};
    }

    Bytes Sign(const ByteBuilder& data) const
    {
        const std::shared_ptr<EVP_MD_CTX> signer(EVP_MD_CTX_new(), EVP_MD_CTX_free);
        Bytes signature(128);
        size_t size = signature.size();
        EVP_DigestSignInit(signer.get(), nullptr, EVP_sha1(), nullptr, key.get());
        EVP_DigestSign(signer.get(), signature.data(), &size, data.Get().data(), data.Size());
        return signature;
    }

    std::shared_ptr<EVP_PKEY> key{EVP_RSA_gen(1024), EVP_PKEY_free};
    std::shared_ptr<X509> certificate{X509_new(), X509_free};
};

std::string HexDigest(std::string_view text)
{
    uint8_t digest[SHA_DIGEST_LENGTH];
    SHA1(reinterpret_cast<const uint8_t*>(text.data()), text.size(), digest);
    std::string hex;
    for (const uint8_t byte : digest)
        hex += String::Format("%02x", byte).View();
    return hex;
}

std::string ManifestText(const Identity& author)
{
    const std::string indentedBody = std::regex_replace(author.Pem(), std::regex("-----.*-----|\n"), "\r\n\t ");
    return "<manifest><certificate>" + indentedBody + "</certificate></manifest>\n";
}

// Signs the manifest and the library, whose content is "code".
ByteBuilder SignatureSection(const Identity& author, const Identity& signer)
{
    const std::string digest = HexDigest(ManifestText(author));
    Bytes signature = signer.Sign(ByteBuilder().Text(digest).Text(HexDigest("code")));
    const uint32_t key = Crc32::Compute(digest);
    for (size_t index = 5; index < signature.size(); ++index)
        signature[index] ^= uint8_t(key >> 8 * ((index - 5) % 4));
    return ByteBuilder().U32(7, 1, Crc32::Compute(kLibrary)).Raw(signature);
}

Bytes SignedManifest(const Identity& author)
{
    return ByteBuilder().Text(ManifestText(author)).U32(1).Raw(SignatureSection(author, author)).U8(0);
}

class Plugins : public FileServices {
protected:
    Plugins()
    {
        context.pluginAuthorityFile = home / "authorities.pem";
        WriteText(home / "authorities.pem", authority.Pem());
    }

    static PackWriter PackWith(const Bytes& manifest, std::string_view library = "code")
    {
        return PackWriter().Add(kManifest, manifest).Add(kLibrary, library).Add(kExtra, "unlisted");
    }

    // The files that opening the pack writes.
    std::vector<std::string> Extracted(const PackWriter& writer, bool downloaded = false)
    {
        const TemporaryFolder target;
        folder = target / "";
        EXPECT_TRUE(writer.Save(home / "pack"));
        String mainEntry = "Games/";
        EXPECT_TRUE(pack.Open(String(home / "pack"),
                              {.mainEntry = &mainEntry, .pluginFolder = &folder, .downloaded = downloaded}));
        folder.RemoveData(0, uint32_t((target / "").size()));

        std::vector<std::string> files;
        for (const auto& item : std::filesystem::recursive_directory_iterator(target.Path())) {
            if (item.is_regular_file())
                files.push_back(item.path().lexically_relative(target.Path()));
        }
        return files;
    }

    const Identity authority{"Authority"};
    const Identity author{"Author", &authority};
    const Bytes unsignedManifest = ByteBuilder().Text("<manifest></manifest>");
    PakFile pack;
    String folder;
};

TEST_F(Plugins, OnlyThisPlatformsFilesAreWrittenAndAllLeaveThePack)
{
    PackWriter writer = PackWith(unsignedManifest);
    writer.Add("Games/G.gam", ByteBuilder().Header(16).U32(0x1A2B).Get());
    for (const char* name : {"Linux/p.so", "iOS/p.a", "../../escaped"})
        writer.Add(std::string("Plugins/P/Contents/").append(name), "x");

    EXPECT_THAT(Extracted(writer), UnorderedElementsAre("1a2b/" + kManifest, "1a2b/" + kLibrary, "1a2b/" + kExtra));
    EXPECT_EQ(folder.View(), "1a2b/Plugins/");
    EXPECT_EQ(pack.GetEntries().size(), 1u);

    Extracted(PackWith(unsignedManifest).Add("Games/G.gam", ByteBuilder().Header(15).U32(0x1A2B).Get()));
    EXPECT_EQ(folder.View(), "Plugins/");
}

TEST_F(Plugins, WhereASignatureIsNeededOnlyTheSignedFilesAreWritten)
{
    EXPECT_THAT(Extracted(PackWith(SignedManifest(author)), true), UnorderedElementsAre(kManifest, kLibrary));
    EXPECT_THAT(Extracted(PackWith(SignedManifest(author))), UnorderedElementsAre(kManifest, kLibrary, kExtra));
    EXPECT_THAT(log.Problems(), IsEmpty());
}

TEST_F(Plugins, WithoutAVerifiedSignatureDownloadedPacksAndEmbeddedClientsExtractNothing)
{
    const ByteBuilder text = ByteBuilder().Text(ManifestText(author));
    for (const Bytes& manifest :
         std::vector<Bytes>{unsignedManifest, ByteBuilder(text).U32(0), ByteBuilder(text).U32(-1, 7, -1),
                            ByteBuilder(text).U32(1).Raw(SignatureSection(author, author))}) {
        context.embedded = false;
        EXPECT_EQ(Extracted(PackWith(manifest)).size(), 3u);
        EXPECT_THAT(Extracted(PackWith(manifest), true), IsEmpty());
        context.embedded = true;
        EXPECT_THAT(Extracted(PackWith(manifest)), IsEmpty());
    }
}

TEST_F(Plugins, AFailedCheckRefusesThePluginEverywhere)
{
    const Identity foreignAuthority("Authority");
    const Identity stranger("Author", &foreignAuthority);
    const Bytes badThenGood = ByteBuilder()
                                  .Text(ManifestText(author))
                                  .U32(2)
                                  .Raw(SignatureSection(author, stranger))
                                  .Raw(SignatureSection(author, author))
                                  .U8(0);

    const std::pair<PackWriter, const char*> cases[] = {
        {PackWith(SignedManifest(author), "changed"), "cannot validate signature."},
        {PackWith(badThenGood), "cannot validate signature."},
        {PackWith(SignedManifest(stranger)), "cannot validate certificate."},
        {PackWriter().Add(kManifest, SignedManifest(author)), "a signed file is missing"},
        {PackWith(ByteBuilder().Text("<manifest>")), "cannot find manifest end marker"},
    };
    for (const auto& [writer, warning] : cases) {
        log.Clear();
        EXPECT_THAT(Extracted(writer), IsEmpty()) << warning;
        EXPECT_TRUE(log.Contains(warning)) << warning;
        EXPECT_FALSE(pack.GetEntries().empty());
    }

    context.pluginAuthorityFile.Empty();
    EXPECT_THAT(Extracted(PackWith(SignedManifest(author))), IsEmpty());
}

} // namespace
} // namespace Corvane::EngineCore
