#pragma once

#include <QString>
#include <QStringList>
#include <functional>
#include <span>

// The person registry's rules, without widgets: the contributor type that follows the IE, what
// the person type changes on the form, the document masks, the checks of a save in their order,
// the postal-code services offered and the two help texts.
namespace kalvo {

class TDados;
namespace db {
class ConjuntoDados;
}

inline constexpr const char* kPessoaFisica = "FÍSICA";
inline constexpr const char* kPessoaJuridica = "JURÍDICA";

// The IE without blanks, parentheses, commas, hyphens, dots and slashes.
QString IESemPontuacao(const QString& ie);
// The contributor type (ISENTO "0", "1", "2") once the IE is known: any IE makes it "0"; no IE
// turns a "0" into "2" and leaves the others alone.
QString CorrigeIE(const QString& ie, const QString& isento);

// The input mask of the CPF/CNPJ field for the person type: the CNPJ takes letters in its first
// twelve positions, upper-cased.
QString MascaraDoDocumentoDaPessoa(const QString& tipo);
// A document typed as nothing but the mask's punctuation.
bool DocumentoVazio(const QString& documento);

// What the person type changes on the form.
struct TCamposPorTipo {
    bool funcionarios = true; // "Funcionários" enabled
    QString rotuloNascimento; // "DT.Nascimento" or "DT.Abertura"
    QString rotuloIE;         // "RG/IE" for a natural person
};
TCamposPorTipo AjustarCamposPorTipo(const QString& tipo);

// The document checks of the save (CNPJ, IE of the state, CPF); an empty number passes.
// Empty when valid, else the validator's message.
QString ValidarCNPJDoCadastro(const QString& cnpj);
QString ValidarIEDoCadastro(const QString& ie, const QString& uf);
QString ValidarCPFDoCadastro(const QString& cpf);

// One check of the save that did not pass.
struct TFalhaDaGravacao {
    enum Tipo { Nenhuma, Aviso, Erro, Desistiu };
    Tipo tipo = Nenhuma;
    int passo = 0;
    QString titulo, texto;
    QString foco; // object name of the control to focus; empty: none
    explicit operator bool() const { return tipo != Nenhuma; }
};

// What the checks ask of the screen while they run.
struct TDialogosDaGravacao {
    std::function<bool(const QString& titulo, const QString& texto)> confirmar; // true for "Sim"
    std::function<void(const QString& titulo, const QString& texto)> aviso;     // and the save goes on
    std::function<void()> primeiraAba;
};

// The save's checks over the person row in their order; the first that fails is answered
// (`Desistiu` when the operator said "Não"). `cidadeValida`: a city is chosen in the list.
TFalhaDaGravacao ConferirGravacaoDaPessoa(TDados& dados, const db::ConjuntoDados& pessoa, bool cidadeValida,
                                          const TDialogosDaGravacao& dialogos);

// Posts the person after the checks: SPC follows CCF, the row is posted and committed and the
// customers' price-table caches are cleared by `limparCaches`.
void GravarPessoaConferida(TDados& dados, db::ConjuntoDados& pessoa, const std::function<void()>& limparCaches);

// The postal-code services of the list beside the CEP, with the hint each gives the button.
struct TServicoCep {
    const char* item;
    const char* servico;
};
std::span<const TServicoCep> ServicosDeCepDoCadastro();
inline constexpr const char* kServicoCepInicial = "wsViaCEP";
// "wsNenhum" asks nothing; every other item goes to the postal-code layer.
bool ServicoDeCepConsulta(const QString& item);
QString DicaDoServicoDeCep(const QString& item);

// A help dialog: the stored answer when there is a usable one, else the built-in text.
struct TAjudaDoCadastro {
    QString titulo, texto;
    QStringList detalhes;
    QString nota;
};
enum class TTemaDeAjuda { RegimeTributario, TipoDeContribuinte };
// `selecionado`: the contributor type's text now chosen (empty when none).
TAjudaDoCadastro AjudaDoCadastro(TTemaDeAjuda tema, const QString& respostaGuardada, const QString& selecionado);
QString PerguntaDaAjuda(TTemaDeAjuda tema);

// The special sizes' lists.
QStringList TamanhosEspeciais();
QStringList ModelosPreferidos();
QStringList CoresPreferidas();

} // namespace kalvo
