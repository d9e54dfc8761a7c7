// The person registry's CNPJ search against the loopback fakes: the public registry through the
// start-up's module, SEFAZ's taxpayer registry through the fiscal data module and the postal
// code through its service.
#include "PessoasDeTeste.h"

#include "../platform/cep/ServicoCepFalso.h"
#include "CertificadosDeTeste.h"
#include "RespostasSefaz.h"
#include "SefazFalsa.h"
#include "ServidorTls.h"
#include "base/Excecoes.h"
#include "data/services/uConjuntosDados.h"
#include "fiscal/uDmNFe.h"
#include "nfe/services/KvNFe.h"
#include "people/rotinas/uRotinasComuns.h"
#include "people/telas/uCadPessoa.h"
#include "platform/cep/KvCEP.h"
#include "platform/db/ConsultaDados.h"

#include <QFile>

using namespace kalvo;
using namespace kalvo::teste;

namespace {

QString T(const char* s)
{
    return QString::fromUtf8(s);
}

// The trade name is empty on purpose of the test data: the screen is expected to fill FANTASIA
// with the company name. The street type and the street name come apart, "Rua" and "Augusta", and
// have to end up joined as "RUA AUGUSTA".
const QByteArray kPadaria = R"({"razao_social": "Padaria Augusta Ltda", "nome_fantasia": "",
    "descricao_tipo_de_logradouro": "Rua", "logradouro": "Augusta", "numero": "100", "bairro": "Consolação",
    "municipio": "São Paulo", "uf": "SP", "cep": "01310-100", "email": "contato@padaria.com.br"})";

// One arg call replaces both places marked %2, so cStat 243 also yields the reason "Motivo 243"
// that a test looks for. The registration goes in last, which keeps any percent sign in it away
// from a later arg. Left out, it gives an answer with a status and no taxpayer.
QString RetConsCad(int cStat, const QString& cadastro = {})
{
    return T("<retConsCad xmlns=\"%1\" versao=\"2.00\"><infCons><verAplic>SP-CAD_PL_200</verAplic><cStat>%2</cStat>"
             "<xMotivo>Motivo %2</xMotivo><UF>SP</UF><CNPJ>11222333000181</CNPJ><dhCons>2026-12-15T11:20:00-03:00"
             "</dhCons><cUF>35</cUF>%3</infCons></retConsCad>")
        .arg(nfe::teste::kNs)
        .arg(cStat)
        .arg(cadastro);
}

// The three fake servers are members, so they listen before SetUp runs and outlive the forms the
// tests create. SetUp points each client at its fake, and a test only scripts answers, clicks the
// search button and reads the person's fields and the collected warnings.
class CadPessoaReceita : public PessoasNoBanco {
protected:
    void SetUp() override
    {
        PessoasNoBanco::SetUp();
        const auto& certs = CertificadosDeTeste::Instancia();
        Gravar(pasta->arquivo(T("ca.pem")), certs.caPem);
        Gravar(pasta->arquivo(T("loja.pfx")), certs.empresa.pfx);
        QFile ini(pasta->arquivo(T("Instalacao.ini")));
        ASSERT_TRUE(ini.open(QIODevice::Append));
        // The leading line break closes whatever line the base set-up left at the end of the file,
        // so the section header starts on a line of its own.
        ini.write(("\r\n[Fiscal]\r\nArquivoCA=" + pasta->arquivo(T("ca.pem")) + "\r\n").toUtf8());
        ini.close();
        // The store is in RJ while the registry answers with a person in SP. The SEFAZ answers are
        // scripted for SP, so they are reached only when the query goes by the person's state. The
        // three values go into one arg call, which does not look for place markers inside the
        // paths it has just inserted.
        exec(T("update VENDAS_PARAMETROS set UF = 'RJ', AMBIENTE = 1, SSL_TIPO = 5, TIPO_EMISSAO = 0, CRYPTLIB = 1, "
               "HTTPLIB = 3, XMLSIGN = 4, SENHACERTIFICADO = '%1', CAMINHO_CERTIFICADO = '%2', PATHSCHEMAS = '%3' "
               "where EMPRESA = 1")
                 .arg(QString::fromLatin1(CertificadosDeTeste::Senha), pasta->arquivo(T("loja.pfx")),
                      QString::fromLocal8Bit(qgetenv("KALVO_SCHEMAS_NFE"))));
        // A global pointer that the bound IE query uses. It is created after the parameters are
        // stored, and TearDown releases it through LiberarDmNFe.
        dmNFe = new TdmNFe;
        dmNFe->ConfiguraNFe(T("NFe"), {});
        // Set after ConfiguraNFe so that the general configuration cannot put its own service
        // addresses or timeout over those of the fake.
        dmNFe->KvNFe().Configuracoes().Arquivos().SetIniServicos(sefaz.EscreverIniServicos());
        dmNFe->KvNFe().Configuracoes().WebServices().SetTimeOut(3000);

        rotinas.SetEndereco(receita.url(T("/api/cnpj/v1/")));
        rotinas.SetArquivoCA(cep.arquivoCA);
        rotinas.SetTimeOut(3000);
        // As the start-up binds them.
        LigacoesCadPessoa().BuscaCNPJ = [this](const QString& cnpj) {
            // The person record is shared by successive searches, so it is emptied first.
            // Otherwise a failed or partial answer could leave the previous company's data in it.
            LimparPessoa(rotinas.Pessoa);
            rotinas.BuscaCNPJ(cnpj);
            const TPessoa& p = rotinas.Pessoa;
            // The members are filled by position, so this order must follow the declaration of
            // TDadosDoCNPJ.
            return TDadosDoCNPJ{p.razao,     p.fantasia, p.logradouro, p.numero, p.bairro,
                                p.municipio, p.uf,       p.cep,        p.email};
        };
        LigacoesCadPessoa().ConsultaIE = [](const QString& documento, const QString& uf) {
            return dmNFe->ConsultaIE(documento, uf);
        };
        // Known by its eight digits, while the registry sends "01310-100": the hyphen has to be
        // gone by the time the postal code is queried.
        cep.Conhecer("01310100", kAugusta);
    }
    void TearDown() override
    {
        // The bindings go first: one holds this fixture's address and the other uses dmNFe, which
        // the next call releases.
        LigacoesCadPessoa() = {};
        LiberarDmNFe();
        PessoasNoBanco::TearDown();
    }
    static void Gravar(const QString& caminho, const QByteArray& bytes)
    {
        QFile f(caminho);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
    // The record is appended before the form exists, and the type is set once the form is shown.
    // Warnings are diverted to the list before anything can raise one, since a real message box
    // would hold up the test. The caller owns the form and must keep it alive while clicking.
    std::unique_ptr<TfrmCadPessoa> mostrar()
    {
        db::ConsultaDados& p = TfrmCadPessoa::PessoasAbertas();
        p.acrescentar();
        auto f = std::make_unique<TfrmCadPessoa>();
        f->caixas.aviso = [this](const QString& t, const QString& x, const QStringList& d, const QString&) {
            avisos.push_back({t, x, d});
        };
        f->KvCEP1().SetEndereco(cep.Endereco());
        f->KvCEP1().SetArquivoCA(cep.arquivoCA);
        f->KvCEP1().SetTimeOut(3000);
        f->show();
        p.campo(T("TIPO")).definir(T("JURÍDICA"));
        return f;
    }
    QString campo(const char* nome) { return dados->Conjuntos().qryPessoas.campo(T(nome)).comoTexto(); }
    int pedidosDaReceita() { return int(receita.Pedidos().size()); }

    struct Aviso {
        QString titulo, texto;
        QStringList detalhes;
    };
    std::vector<Aviso> avisos;
    ServicoCepFalso cep;
    ServidorTls receita{CertificadosDeTeste::Instancia().servidor.certPem,
                        CertificadosDeTeste::Instancia().servidor.chavePem};
    SefazFalsa sefaz{CertificadosDeTeste::Instancia().servidor.certPem,
                     CertificadosDeTeste::Instancia().servidor.chavePem, CertificadosDeTeste::Instancia().caPem};
    TDMRotinas rotinas;
};

TEST_F(CadPessoaReceita, CNPJPreencheComIEDaSefazEOCep)
{
    RespostaRoteirizada r;
    r.corpo = kPadaria;
    receita.Roteirizar(r);
    // The values differ in shape from what the fields must hold: the IE loses its dots, and
    // "NORMAL - REGIME PERIODICO" becomes just "NORMAL".
    sefaz.Responder(T("SP"), T("NfeConsultaCadastro"),
                    SefazFalsa::RespostaSoap(T("nfeResultMsg"),
                                             RetConsCad(111, T("<infCad><IE>110.042.490.114</IE><CNPJ>11222333000181"
                                                               "</CNPJ><UF>SP</UF><cSit>1</cSit><indCredNFe>1"
                                                               "</indCredNFe><indCredCTe>4</indCredCTe><xNome>PADARIA"
                                                               "</xNome><xRegApur>NORMAL - REGIME PERIODICO</xRegApur>"
                                                               "</infCad>"))));
    auto f = mostrar();
    dados->Conjuntos().qryPessoas.campo(T("CNPJ")).definir(T("11.222.333/0001-81"));
    f->BitBtn2Click();
    // Fatal on purpose, because the next check takes the first request and an empty list has none.
    ASSERT_EQ(pedidosDaReceita(), 1);
    EXPECT_EQ(receita.Pedidos().first().caminho, QByteArray("/api/cnpj/v1/11222333000181"));
    // The text after the check is evaluated only on failure, when the list has at least one entry
    // to show.
    EXPECT_TRUE(avisos.empty()) << avisos[0].texto.toStdString();
    EXPECT_EQ(campo("RAZAO"), T("PADARIA AUGUSTA LTDA"));
    EXPECT_EQ(campo("FANTASIA"), T("PADARIA AUGUSTA LTDA"));
    EXPECT_EQ(campo("EMAIL1"), T("CONTATO@PADARIA.COM.BR"));
    EXPECT_EQ(campo("CODMUN"), T("3550308"));
    EXPECT_EQ(campo("IE"), T("110042490114"));
    EXPECT_EQ(campo("REGIME_TRIBUTARIO"), T("NORMAL"));
    EXPECT_EQ(campo("ISENTO"), T("0"));
    EXPECT_EQ(campo("COMPLEMENTO"), T("LADO ÍMPAR")); // from the postal code
    EXPECT_EQ(campo("ENDERECO"), T("RUA AUGUSTA"));
}

TEST_F(CadPessoaReceita, SefazSemIEAvisaComOMotivo)
{
    RespostaRoteirizada r;
    r.corpo = kPadaria;
    receita.Roteirizar(r);
    // No taxpayer block is passed, so the answer is well formed but carries only status 243 and
    // its reason.
    sefaz.Responder(T("SP"), T("NfeConsultaCadastro"), SefazFalsa::RespostaSoap(T("nfeResultMsg"), RetConsCad(243)));
    auto f = mostrar();
    dados->Conjuntos().qryPessoas.campo(T("CNPJ")).definir(T("11.222.333/0001-81"));
    f->BitBtn2Click();
    // The count is a fatal check because the lines below index the first warning.
    ASSERT_EQ(avisos.size(), 1u);
    EXPECT_EQ(avisos[0].titulo, T("Inscrição Estadual não consultada"));
    EXPECT_TRUE(avisos[0].texto.startsWith(T("A Sefaz de SP não devolveu a Inscrição Estadual deste CNPJ.")));
    EXPECT_EQ(avisos[0].detalhes, QStringList{T("Motivo 243")});
    // The other fields stay filled.
    EXPECT_EQ(campo("RAZAO"), T("PADARIA AUGUSTA LTDA"));
    EXPECT_TRUE(campo("IE").isEmpty());
}

TEST_F(CadPessoaReceita, CNPJInvalidoOuRecusadoSemPreencher)
{
    auto f = mostrar();
    // The second check digit is wrong: the weighted sum of the first 13 digits is 120, which
    // leaves 10 when divided by 11, and 11 - 10 gives 1, not 0.
    dados->Conjuntos().qryPessoas.campo(T("CNPJ")).definir(T("11.222.333/0001-80"));
    EXPECT_THROW(f->BitBtn2Click(), Exception);
    // No request at all shows that the number was refused locally, before the registry was asked.
    EXPECT_EQ(pedidosDaReceita(), 0);
    // The registry's own refusal reaches the operator as its text.
    RespostaRoteirizada r;
    r.status = 404;
    receita.Roteirizar(r);
    dados->Conjuntos().qryPessoas.campo(T("CNPJ")).definir(T("11.222.333/0001-81"));
    try {
        f->BitBtn2Click();
        // Reached only if the click returns normally, so a swallowed refusal fails the test
        // instead of passing unnoticed.
        ADD_FAILURE() << "no error";
    } catch (const Exception& e) {
        EXPECT_TRUE(MensagemDaExcecao(e).startsWith(T("CNPJ não encontrado na base pública da Receita.")));
    }
    // Covers both refusals, since the same record stayed open through the two clicks.
    EXPECT_TRUE(campo("RAZAO").isEmpty());
}

} // namespace
