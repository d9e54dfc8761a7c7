// The component's link to its printer and its web-service holder.

#include "ComponenteDeTeste.h"

#include "nfe/model/KvNFeException.h"
#include "nfe/services/KvNFeAdministrarCSC.h"
#include "nfe/services/KvNFeConsulta.h"
#include "nfe/services/KvNFeConsultaCadastro.h"
#include "nfe/services/KvNFeDistribuicaoDFe.h"
#include "nfe/services/KvNFeEnvEvento.h"
#include "nfe/services/KvNFeInutilizacao.h"
#include "nfe/services/KvNFeNotasFiscais.h"
#include "nfe/services/KvNFeObterDFe.h"
#include "nfe/services/KvNFeRecepcao.h"
#include "nfe/services/KvNFeRetRecepcao.h"
#include "nfe/services/KvNFeWebServices.h"

#include <QFile>
#include <gtest/gtest.h>

using namespace kalvo;
using namespace kalvo::nfe;

namespace {

// A printer whose PDF is an empty file named after the note, in the folder it is given.
class ImpressoraDeTeste : public TKvDFeDANFeReport {
public:
    void ImprimirDANFEPDF(const TNFe* ANFe) override
    {
        // Folder and name are joined with no separator between them, so PathPDF() has to end in
        // one. With a null note the name becomes "primeira.pdf".
        QFile f(PathPDF() + (ANFe ? ANFe->infNFe.ID : QStringLiteral("primeira")) + QStringLiteral(".pdf"));
        // Opening for writing is what puts the empty file on disk. QFile does not create folders,
        // so the target folder has to exist by this point.
        f.open(QIODevice::WriteOnly);
        Arquivo = f.fileName();
    }
    void ImprimirDANFE(const TNFe* ANFe) override { Impressa = ANFe; }
    QString Arquivo;
    // Starts at a non-null marker, so that a null received from the list can be told from
    // ImprimirDANFE not having been called. It may be compared but not dereferenced.
    const TNFe* Impressa = reinterpret_cast<const TNFe*>(1);
};

// Runs f and returns the text of the std::exception it throws, read as UTF-8 because the messages
// carry accents. The result is empty when nothing is thrown, so comparing it with an expected
// message also fails if the error did not come.
QString Mensagem(const std::function<void()>& f)
{
    try {
        f();
    } catch (const std::exception& e) {
        return QString::fromUtf8(e.what());
    }
    return {};
}

TEST(LigacaoImpressora, NosDoisSentidosEUmaDeCadaVez)
{
    TKvNFe kv;
    ImpressoraDeTeste d1, d2;
    kv.SetDANFE(&d1);
    EXPECT_EQ(d1.KvNFe(), &kv);
    // The second printer takes over the link, and the first must lose its pointer back, or it
    // would go on pointing to a component that no longer uses it.
    kv.SetDANFE(&d2);
    EXPECT_EQ(d1.KvNFe(), nullptr);
    EXPECT_EQ(d2.KvNFe(), &kv);
    // The same takeover started from the printer's side: it must set the component's pointer and
    // release d2 as well.
    d1.SetKvNFe(&kv);
    EXPECT_EQ(kv.DANFE(), &d1);
    EXPECT_EQ(d2.KvNFe(), nullptr);
    kv.SetDANFE(nullptr);
    EXPECT_EQ(d1.KvNFe(), nullptr);
}

TEST(LigacaoImpressora, QuemSaiPrimeiroDesfazALigacao)
{
    TKvNFe kv;
    {
        // The inner block destroys the printer while kv is still alive; kv must then hold null,
        // not the address of a dead object.
        ImpressoraDeTeste d;
        kv.SetDANFE(&d);
    }
    EXPECT_EQ(kv.DANFE(), nullptr);

    ImpressoraDeTeste d;
    {
        // The opposite order: the component dies first and the surviving printer must drop its
        // pointer to it.
        TKvNFe outro;
        d.SetKvNFe(&outro);
    }
    EXPECT_EQ(d.KvNFe(), nullptr);
}

TEST(LigacaoImpressora, ImprimirSemImpressoraEComElaPelaLista)
{
    TKvNFe kv;
    teste::Configurar(kv);
    NotaFiscal& n = kv.NotasFiscais().Add();
    // The texts are compared to the letter and differ by path: a note of the configured model says
    // DANFCe, the list says DANFE, and after the switch to moNFe the note's PDF path says DANFe.
    EXPECT_EQ(Mensagem([&] { n.Imprimir(); }), QString::fromUtf8("Componente DANFCe não associado."));
    EXPECT_EQ(Mensagem([&] { kv.NotasFiscais().Imprimir(); }), QString::fromUtf8("Componente DANFE não associado."));
    kv.Configuracoes().Geral().SetModeloDF(TModeloDF::moNFe);
    EXPECT_EQ(Mensagem([&] { n.ImprimirPDF(); }), QString::fromUtf8("Componente DANFe não associado."));

    ImpressoraDeTeste d;
    d.SetTipoDANFE(TKvTipoImpressao::tiNFCe);
    kv.SetDANFE(&d);
    // A new note takes its print type from the linked printer when it is added, so the link has to
    // be made before Add().
    EXPECT_EQ(kv.NotasFiscais().Add().NFe().Ide.tpImp, TKvTipoImpressao::tiNFCe);
    kv.NotasFiscais().Imprimir();
    EXPECT_EQ(d.Impressa, nullptr); // the printer takes the first loaded note
    // The reference n was taken before the second Add(), so the list must keep a note at the same
    // address while it grows. Printing through the note passes that very note.
    n.Imprimir();
    EXPECT_EQ(d.Impressa, &n.NFe());
}

TEST(LigacaoImpressora, OPDFDaSegundaNotaVaiParaAPastaDela)
{
    QTemporaryDir dir;
    TKvNFe kv;
    teste::Configurar(kv);
    kv.Configuracoes().Arquivos().SepararPorCNPJ = true;
    ImpressoraDeTeste d;
    d.UsaSeparadorPathPDF = true;
    d.SetPathPDF(dir.path());
    kv.SetDANFE(&d);
    teste::PreencherNotaCompleta(kv.NotasFiscais().Add().NFe(), true);
    NotaFiscal& segunda = kv.NotasFiscais().Add();
    teste::PreencherNotaCompleta(segunda.NFe(), true);
    // Only the second note gets another CNPJ. If the folder were worked out from the first note of
    // the list, the path below would carry the wrong number.
    segunda.NFe().Emit.CNPJCPF = QStringLiteral("45723174000110");
    segunda.ImprimirPDF();
    EXPECT_EQ(d.Arquivo,
              dir.path() + QStringLiteral("/45723174000110/") + segunda.NFe().infNFe.ID + QStringLiteral(".pdf"));
    EXPECT_TRUE(QFile::exists(d.Arquivo));
}

TEST(ServicosNFe, TodosExistemEOsDeForaDizemQueNaoHa)
{
    TKvNFe kv;
    TWebServices& ws = kv.WebServices();
    EXPECT_EQ(&ws.KvNFe(), &kv);
    EXPECT_EQ(ws.StatusServico().Status(), TStatusKvNFe::stNFeStatusServico);
    EXPECT_EQ(ws.EnvioWebService().Status(), TStatusKvNFe::stEnvioWebService);
    EXPECT_EQ(ws.Enviar().Status(), TStatusKvNFe::stNFeRecepcao);
    EXPECT_EQ(ws.Retorno().Status(), TStatusKvNFe::stNFeRetRecepcao);
    EXPECT_EQ(ws.Consulta().Status(), TStatusKvNFe::stNFeConsulta);
    EXPECT_EQ(ws.Inutilizacao().Status(), TStatusKvNFe::stNFeInutilizacao);
    EXPECT_EQ(ws.ConsultaCadastro().Status(), TStatusKvNFe::stNFeCadastro);
    EXPECT_EQ(ws.EnvEvento().Status(), TStatusKvNFe::stNFeEvento);
    EXPECT_EQ(ws.AdministrarCSCNFCe().Status(), TStatusKvNFe::stAdmCSCNFCe);
    EXPECT_EQ(ws.DistribuicaoDFe().Status(), TStatusKvNFe::stDistDFeInt);
    EXPECT_EQ(ws.ObterDFe().Status(), TStatusKvNFe::stObterDFe);
    // the only one left out
    EXPECT_EQ(ws.Recibo().Nome(), QStringLiteral("Recibo"));
    // The object exists and knows its name, but running it throws a message built with that name.
    EXPECT_EQ(Mensagem([&] { ws.Recibo().Executar(); }),
              QString::fromUtf8("Serviço Recibo não disponível neste sistema."));
}

TEST(ServicosNFe, InutilizaConfereOCNPJAntesDeEnviar)
{
    TKvNFe kv;
    // The last check digit is wrong (80 where 81 is right). The message shows the number with its
    // punctuation already removed, and it comes although no configuration was made.
    EXPECT_EQ(Mensagem([&] {
                  kv.WebServices().Inutiliza(QStringLiteral("11.222.333/0001-80"), QStringLiteral("FAIXA PULADA"), 26,
                                             65, 1, 10, 12);
              }),
              QString::fromUtf8("CNPJ: 11222333000180, inválido."));
    // a well-formed one gets as far as the voiding service, whose justification is too short
    EXPECT_EQ(Mensagem([&] {
                  // "FAIXA PULADA" has 12 characters, under the minimum of 15, so this other
                  // message proves that the CNPJ check was passed.
                  kv.WebServices().Inutiliza(QStringLiteral("11.222.333/0001-81"), QStringLiteral("FAIXA PULADA"), 26,
                                             65, 1, 10, 12);
              }),
              QString::fromUtf8("A Justificativa para Inutilização de numeração da Nota Fiscal Eletronica deve ter no "
                                "minimo 15 caracteres"));
}

TEST(KvNFe, MudarOStatusAvisaUmaVez)
{
    TKvNFe kv;
    int avisos = 0;
    kv.OnStatusChange = [&] { ++avisos; };
    kv.SetStatus(TStatusKvNFe::stNFeEmail);
    // Setting the status it already has must not notify again, so the counter stays at 1.
    kv.SetStatus(TStatusKvNFe::stNFeEmail);
    EXPECT_EQ(avisos, 1);
    kv.SetStatus(TStatusKvNFe::stIdle);
    EXPECT_EQ(avisos, 2);
    EXPECT_EQ(kv.Status(), TStatusKvNFe::stIdle);
}

TEST(KvNFe, SemComponenteDeEmailNadaSaiEOStatusVolta)
{
    TKvNFe kv;
    teste::Configurar(kv);
    QList<TStatusKvNFe> vistos;
    kv.OnStatusChange = [&] { vistos << kv.Status(); };
    EXPECT_EQ(Mensagem([&] { kv.EnviarEmail(QStringLiteral("cliente@exemplo.com"), QStringLiteral("NFC-e"), {}); }),
              QString::fromUtf8("Componente KvMail não associado"));
    // The status goes back to idle even though EnviarEmail throws, so the reset has to happen on
    // the failure path too. Otherwise the component would stay in the e-mail status.
    EXPECT_EQ(vistos, (QList<TStatusKvNFe>{TStatusKvNFe::stNFeEmail, TStatusKvNFe::stIdle}));

    NotaFiscal& n = kv.NotasFiscais().Add();
    EXPECT_EQ(Mensagem([&] { n.EnviarEmail(QStringLiteral("cliente@exemplo.com"), QStringLiteral("NFC-e"), {}); }),
              QString::fromUtf8("Componente KvMail não associado"));
}

} // namespace
