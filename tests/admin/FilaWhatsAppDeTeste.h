/*
 * Gives a test a database with an opened central data module, and reads back the newest
 * MENSAGEM_ZAP row with its seal recomputed independently. SetUp writes the key and the build into
 * Instalacao.ini before the module is created, so the code that queues and SeloConfere start from
 * the same values. Rows are read over direto, a connection apart from the module's, so a row shows
 * up only once it is committed. The fixture also replaces a hook in the global WhatsApp
 * environment, which TearDown must put back.
 */
#pragma once

// A central data module over a fresh database with the seal's key in Instalacao.ini, and a
// verifier that checks queued rows the way the messaging program does.

#include "BancoDeTeste.h"
#include "DadosDeTeste.h"
#include "admin/uWhatsApp.h"
#include "data/module/uDados.h"
#include "platform/db/Conexao.h"
#include "platform/db/Consulta.h"

#include <QFile>
#include <gtest/gtest.h>
#include <memory>
#include <openssl/evp.h>
#include <openssl/hmac.h>

namespace kalvo::teste {

inline QString S(const char* s) { return QString::fromUtf8(s); }

// The characters themselves are the HMAC key; SeloConfere does not decode the hex first.
inline const QByteArray kChaveFalabox = "3b7e9a1c5d2f8e4a6c0b9d7f1e3a5c8b2d4f6e0a9c7b5d3f1e8a2c4b6d0f9e7a";
inline const QString kBuildFalabox = QStringLiteral("Falabox 3.2 (teste)");

// The messaging program's side: trims each field of blanks and control characters and
// recomputes the seal with the shared key.
inline bool SeloConfere(const QString& fone, const QString& mensagem, const QDate& data, const QTime& hora,
                        const QString& selo)
{
    // Cuts code units up to 32 at both ends only: " a b\r\n" gives "a b". The inner blank stays,
    // and so would a non-breaking space (160) at an end.
    auto aparar = [](QString t) {
        while (!t.isEmpty() && t.front().unicode() <= 32)
            t.remove(0, 1);
        while (!t.isEmpty() && t.back().unicode() <= 32)
            t.chop(1);
        return t;
    };
    // The seal covers five parts joined by a line feed, in this order: build, phone, message,
    // date, time. Another order or date format gives another seal.
    const QByteArray texto = QStringList{kBuildFalabox, aparar(fone), aparar(mensagem),
                                         data.toString(QStringLiteral("yyyy-MM-dd")), hora.toString(QStringLiteral("HH:mm:ss"))}
                                 .join(u'\n')
                                 .toUtf8();
    unsigned char md[EVP_MAX_MD_SIZE];
    unsigned int n = 0;
    HMAC(EVP_sha256(), kChaveFalabox.constData(), int(kChaveFalabox.size()),
         reinterpret_cast<const unsigned char*>(texto.constData()), size_t(texto.size()), md, &n);
    // HMAC sets n to 32 for SHA-256, so 64 hex digits are compared, in lower case; an upper-case
    // seal does not match.
    return selo == QString::fromLatin1(QByteArray(reinterpret_cast<const char*>(md), int(n)).toHex());
}

struct LinhaZap {
    QString fone, mensagem, status, padrao, origem, nome, empresa, anexo;
    QByteArray bytes;
    bool confere = false;
};

class FilaWhatsAppDeTeste : public ::testing::Test {
protected:
    void SetUp() override
    {
        pasta = std::make_unique<PastaDoSistema>();
        // Needs pasta, since the ini lives in that folder.
        gravarChave(QString::fromLatin1(kChaveFalabox));
        banco = std::make_unique<BancoDeTeste>();
        direto.conectar(banco->parametros());
        pasta->gravarBancoIni(QStringLiteral("[BD]\r\nIP=\r\nPath=%1\r\nUSER=SYSDBA\r\n").arg(banco->caminho()));
        TGanchosDados g;
        g.Dialogos = dialogos.ganchos();
        g.Sentinela = std::make_shared<SentinelaFalsa>();
        g.ModoLocal = std::make_shared<ModoLocalFalso>();
        g.TemInternet = [] { return true; };
        g.Encerrar = [] {};
        dados = std::make_unique<TDados>(g);
        Dados = dados.get();
        dados->DataModuleCreate();
        ASSERT_TRUE(dados->Conexao().conectado());
        ambienteOriginal = AmbienteWhatsApp();
        // Read at each call, so a test can flip naCopia halfway. The lambda holds this and must
        // not outlive the fixture.
        AmbienteWhatsApp().NaCopia = [this] { return naCopia; };
    }
    void TearDown() override
    {
        AmbienteWhatsApp() = ambienteOriginal;
        dados.reset();
        Dados = nullptr;
        direto.desconectar();
        banco.reset();
        pasta.reset();
    }

    // Rewrites the [Falabox] section of Instalacao.ini (the scrambler keys stay).
    void gravarChave(const QString& chave)
    {
        QFile ini(pasta->arquivo(QStringLiteral("Instalacao.ini")));
        ASSERT_TRUE(ini.open(QIODevice::ReadOnly));
        QByteArray texto = ini.readAll();
        ini.close();
        // Cuts from the section to the end of the file, so [Falabox] must stay the last one. The
        // text appended below starts with the same line feed, so repeated calls replace the
        // section instead of piling up copies.
        const qsizetype secao = texto.indexOf("\n[Falabox]");
        if (secao >= 0)
            texto.truncate(secao);
        texto += QStringLiteral("\n[Falabox]\nChaveSelo=%1\nBuild=%2\n").arg(chave, kBuildFalabox).toUtf8();
        ASSERT_TRUE(ini.open(QIODevice::WriteOnly | QIODevice::Truncate));
        ini.write(texto);
    }

    qint64 linhas() { return Ler(direto, QStringLiteral("select count(*) from MENSAGEM_ZAP")).comoInteiro(); }

    // The last queued row, checked as the messaging program would.
    LinhaZap ultima()
    {
        db::Transacao tr(direto, db::OpcoesTransacao::Leitura());
        db::Consulta q(tr, QStringLiteral("select first 1 * from MENSAGEM_ZAP order by CODIGO desc"));
        q.executar();
        LinhaZap l;
        EXPECT_FALSE(q.vazia());
        // An ASSERT cannot be used in a function that returns a value, hence the EXPECT above and
        // this return, with confere still false.
        if (q.vazia())
            return l;
        auto t = [&](const char* c) { return q.campo(QString::fromLatin1(c)).comoTexto(); };
        l = {t("FONE"), t("MENSAGEM"), t("STATUS"), t("MENSAGEM_PADRAO"), t("ORIGEM"), t("NOME"), t("EMPRESA"), t("ANEXO")};
        if (!q.campo(QStringLiteral("ANEXO_ARQUIVO")).nulo())
            l.bytes = q.campo(QStringLiteral("ANEXO_ARQUIVO")).comoBytes();
        // Date and time come from the row, not the clock, so a value changed on its way into the
        // table also breaks the seal.
        l.confere = SeloConfere(l.fone, l.mensagem, q.campo(QStringLiteral("DATA")).comoData(),
                                q.campo(QStringLiteral("HORA")).comoHora(), t("SELO"));
        return l;
    }

    std::unique_ptr<PastaDoSistema> pasta;
    std::unique_ptr<BancoDeTeste> banco;
    db::Conexao direto;
    Dialogos dialogos;
    std::unique_ptr<TDados> dados;
    TAmbienteWhatsApp ambienteOriginal;
    bool naCopia = false;
};

} // namespace kalvo::teste
