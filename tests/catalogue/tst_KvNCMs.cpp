/*
 * Checks how TKvNCMs answers whether an NCM code is in force today, and when it replaces its file
 * with a newly fetched one. Each test works in a temporary program folder whose Instalacao.ini
 * points the list address and the CA file to a local TLS server. The file and the server response
 * must be in place before the first Validar call, because that call loads the list. The requests
 * counted by the server show whether a fetch took place.
 */
#include "catalogue/rules/uKvNCMs.h"

#include <QDate>
#include <QDateTime>
#include <QFile>
#include <gtest/gtest.h>

#include "CertificadosDeTeste.h"
#include "PastaDoProgramaDeTeste.h"
#include "ServidorTls.h"

using namespace kalvo;
using teste::RespostaRoteirizada;
using teste::ServidorTls;

namespace {

QByteArray Lista(const QList<QPair<const char*, QDate>>& codigos)
{
    // Starts with a UTF-8 byte order mark, so the parser has to accept one.
    QByteArray json = "\xEF\xBB\xBF{\"Data_Ultima_Atualizacao_NCM\":\"Vigente\",\"Nomenclaturas\":[";
    for (const auto& [codigo, fim] : codigos)
        json += QByteArray("{\"Codigo\":\"") + codigo + "\",\"Descricao\":\"- x\",\"Data_Inicio\":\"01/04/2022\",\"Data_Fim\":\""
              + fim.toString(QStringLiteral("dd/MM/yyyy")).toLatin1() + "\"},";
    // Removes the comma after the last entry. The list passed in must not be empty, or this would
    // cut the opening bracket instead.
    json.chop(1);
    return json + "]}";
}

// A far end date for codes that must not expire during a test.
const QDate kSempre(9999, 12, 31);

class ListaDeNCM : public teste::PastaDoProgramaDeTeste {
protected:
    void SetUp() override
    {
        PastaDoProgramaDeTeste::SetUp();
        const auto& certs = CertificadosDeTeste::Instancia();
        servidor = std::make_unique<ServidorTls>(certs.servidor.certPem, certs.servidor.chavePem);
        Gravar(Pasta() + QStringLiteral("ca.pem"), certs.caPem);
        Gravar(Pasta() + QStringLiteral("Instalacao.ini"),
               "[Fiscal]\nArquivoCA=" + (Pasta() + QStringLiteral("ca.pem")).toUtf8() + "\n[Ncm]\nLista="
                   + servidor->url(QStringLiteral("/ncm.json")).toUtf8() + "\n");
    }
    QString Arquivo() const { return Pasta() + QStringLiteral("KvNCM.json"); }
    void Envelhecer(int dias)
    {
        QFile f(Arquivo());
        // Qt can change the time only on an open file. ReadWrite also keeps the content, which
        // WriteOnly would truncate.
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        ASSERT_TRUE(f.setFileTime(QDateTime::currentDateTime().addDays(-dias), QFileDevice::FileModificationTime));
    }
    void Servir(int status, const QByteArray& corpo)
    {
        RespostaRoteirizada r;
        r.status = status;
        r.corpo = corpo;
        servidor->Roteirizar("/ncm.json", r);
    }
    std::unique_ptr<ServidorTls> servidor;
};

TEST_F(ListaDeNCM, VigenteHojeComPontosOuSem)
{
    const QDate hoje = QDate::currentDate();
    // The end date is inclusive: 8471.30.90 ends today and still counts, 8471.30.19 ended
    // yesterday and does not.
    Gravar(Arquivo(), Lista({{"8471.30.12", kSempre}, {"8471.30.19", hoje.addDays(-1)}, {"8471.30.90", hoje}, {"84", kSempre}}));
    TKvNCMs lista;
    EXPECT_EQ(lista.Arquivo(), Arquivo());
    struct {
        const char* ncm;
        bool vigente;
    } const casos[] = {{"84713012", true}, {"8471.30.12", true}, {"84713019", false}, {"84713090", true},
                       {"84713099", false}, {"", false}};
    for (const auto& c : casos)
        EXPECT_EQ(lista.Validar(QLatin1String(c.ncm)), c.vigente) << c.ncm;
    EXPECT_EQ(lista.Quantidade(), 4);
    EXPECT_TRUE(servidor->Pedidos().isEmpty()); // a fresh list is not fetched
}

TEST_F(ListaDeNCM, VencidaBuscaDeNovoOuFicaComAVelha)
{
    const QByteArray velha = Lista({{"8471.30.12", kSempre}});
    // The new list reverses both answers: 9608.10.00 exists only here, and 8471.30.12 has expired.
    // The two checks in the loop therefore tell which list was used.
    const QByteArray nova = Lista({{"8471.30.12", QDate::currentDate().addDays(-1)}, {"9608.10.00", kSempre}});
    // Only a 200 with a complete list may replace the file. The 500 case sends a good list on
    // purpose, to show that the status alone rules it out.
    struct {
        const char* nome;
        int status;
        QByteArray resposta;
        bool trocou;
    } const casos[] = {
        {"atualizada", 200, nova, true},
        {"servidor com erro", 500, nova, false},
        {"resposta que não é a lista", 200, "{\"erro\":1}", false},
        {"JSON cortado", 200, nova.left(40), false},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        // Written again for each case because the first one replaces the file, and writing also
        // renews its time, so Envelhecer has to come after.
        Gravar(Arquivo(), velha);
        Envelhecer(31);
        Servir(c.status, c.resposta);
        TKvNCMs lista;
        EXPECT_EQ(lista.Validar(QStringLiteral("96081000")), c.trocou);
        EXPECT_EQ(lista.Validar(QStringLiteral("84713012")), !c.trocou);
        EXPECT_EQ(Ler(Arquivo()), c.trocou ? nova : velha);
    }
    // One request per case although each calls Validar twice: after a failed fetch the same object
    // goes on with the old list and does not ask again.
    EXPECT_EQ(servidor->Pedidos().size(), 4);
    EXPECT_EQ(servidor->Pedidos().first().caminho, "/ncm.json");

    // 30 days is still fresh
    Gravar(Arquivo(), velha);
    Envelhecer(29);
    TKvNCMs fresca;
    EXPECT_TRUE(fresca.Validar(QStringLiteral("84713012")));
    EXPECT_EQ(servidor->Pedidos().size(), 4);
}

TEST_F(ListaDeNCM, SemArquivo)
{
    // fetched when there is none
    Servir(200, Lista({{"9608.10.00", kSempre}}));
    TKvNCMs baixada;
    EXPECT_TRUE(baixada.Validar(QStringLiteral("96081000")));
    // The fetched list is also saved, so a later object can start from the file.
    EXPECT_TRUE(QFile::exists(Arquivo()));

    // none and nothing to fetch: the list cannot answer
    QFile::remove(Arquivo());
    Gravar(Pasta() + QStringLiteral("Instalacao.ini"), "[Ncm]\nLista=\n");
    TKvNCMs ausente;
    EXPECT_ANY_THROW(ausente.Validar(QStringLiteral("96081000")));
    EXPECT_ANY_THROW(ausente.Carregar());
}

} // namespace
