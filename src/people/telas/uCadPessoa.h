#pragma once

#include "people/uPreenchimentoCadPessoa.h"

#include <QDialog>
#include <QStringList>
#include <functional>
#include <memory>

class QImage;
class QLabel;
class QTabWidget;
class QToolButton;

namespace kalvo {

class TAbasBS;
class TBotaoBS;
class TCampoDataDB;
class TCampoListaDB;
class TCheckBoxDB;
class TEditDB;
class TGradeBS;
class TKvCEP;
class TMemoDB;
class TRodapeBS;
struct TFalhaDaGravacao;
namespace db {
class Campo;
class ConsultaDados;
} // namespace db

// What the registry reaches in modules above or beside it, bound at start-up. Unset: the caches
// stay, the CNPJ lookup and the camera are absent and the IE is not asked.
struct TLigacoesCadPessoa {
    std::function<void()> LimparCacheDeTabelaDePreco;
    // The public registry's data of a CNPJ (14 letters and digits); raises with the operator text.
    std::function<TDadosDoCNPJ(const QString& cnpj)> BuscaCNPJ;
    // SEFAZ's registration of the document in the state: sets IE, REGIME_TRIBUTARIO and ISENTO
    // of the person row itself; answers the reason when it could not, empty on success.
    std::function<QString(const QString& documento, const QString& uf)> ConsultaIE;
    std::function<bool()> CameraDisponivel;
    // The camera window; true with a picture in `foto`.
    std::function<bool(QImage& foto)> TirarFotoDaCamera;
};
TLigacoesCadPessoa& LigacoesCadPessoa();

// The registry's dialogs, replaceable by tests.
struct TCaixasCadPessoa {
    std::function<void(const QString&titulo, const QString&texto, const QStringList&detalhes, const QString&nota)> info,
        aviso;
    std::function<void(const QString& titulo, const QString& texto)> erro;
    // True for the yes button (`sim`).
    std::function<bool(const QString& titulo, const QString& texto, const QString& nao, const QString& sim,
                       bool perigo)>
        confirmar;
    std::function<bool(const QString& motivo)> autorizar;          // the supervisor
    std::function<QString(const QString& filtro)> escolherArquivo; // empty: none chosen
    TCaixasCadPessoa();
};

// "Cadastro de Pessoa": the current row of the central data module's person dataset, which the
// caller put in insert or edit, with its contact history and special sizes. F5 checks and saves,
// Esc asks before leaving; F2 looks the CNPJ up in the document field and the address in the
// CEP field.
class TfrmCadPessoa : public QDialog {
    Q_OBJECT
public:
    explicit TfrmCadPessoa(QWidget* pai = nullptr);
    ~TfrmCadPessoa() override;

    // The callers' openers: the shared dataset opened when closed, a new row or the person of
    // `codigo` in edit, the form shown modally. False when the person is not in the dataset.
    static void NovaPessoa(QWidget* pai);
    static bool EditarPessoa(qint64 codigo, QWidget* pai);
    // The shared dataset open on the current company.
    static db::ConsultaDados& PessoasAbertas();

    db::ConsultaDados& qryPessoas() const;
    db::ConsultaDados& qryContatos() const;
    db::ConsultaDados& qrytamanho() const;
    TKvCEP& KvCEP1() const;

    void AplicarMascaraDocumento();
    void CorrigeIE();
    void AjustarCamposPorTipo();
    void cxGravarClick();
    void cxSairClick();
    void BitBtn2Click(); // the CNPJ lookup
    void btnCEPClick();
    void TrocouServidorCep(const QString& item);
    void MostrarAjuda(bool regime);
    void btnNovoContatoClick();
    void btnGravarContatoClick();
    void btnCancelarContatoClick();
    void btnExcluirContatoClick();
    void btnIncluirTamanhoClick();
    void btnAlterarTamanhoClick();
    void btnGravarTamanhoClick();
    void btnExcluirTamanhoClick();
    void FotoDoArquivo();
    void FotoDaCamera();
    void RemoverFoto();

    TAbasBS* abas;
    QTabWidget* paginas;
    TEditDB *edtCodigo, *edtCNPJ, *edtIE, *edtRazao, *edtFantasia, *edtCEP, *edtEndereco, *edtNumero, *edtComplemento,
        *edtBairro, *edtCodMun, *edtMunicipio, *edtFone1, *edtFone2, *edtCelular1, *edtCelular2, *edtWhatsapp,
        *edtEmail, *edtLimite, *edtComissao, *edtPai, *edtMae, *edtSalario, *edtAutoriz1, *edtAutoriz2, *edtAutoriz3,
        *edtTitulo, *edtDataRetorno, *edtObservacao;
    TCampoListaDB *cbTipo, *cbIsento, *cbRegime, *cbEnteGov, *cbCidade, *cbUF, *cbTabPreco, *cbTipoRecebimento,
        *cbEstadoCivil, *cbSexo, *cbTamanho, *cbModelo, *cbCor;
    TCampoDataDB *edtNascimento, *edtAdmissao, *edtDemissao;
    TMemoDB *memObs, *memMotivo;
    TCheckBoxDB *chkClientes, *chkFuncionarios, *chkFornecedores, *chkAtivo, *chkCCF, *chkAdm, *chkProdutor,
        *chkAtendente, *chkTecnico, *chkRetemISS, *chkGovernamental;
    QLabel *lblIE, *lblNascimento, *imgFoto;
    QList<QWidget*> camposDeFuncionario;
    TBotaoBS *BitBtn2, *btnCEP, *btnServicoCep, *btnAjudaRegime, *btnAjudaContribuinte, *btnFotoArquivo, *btnFotoCamera,
        *btnFotoRemover, *btnNovoContato, *btnGravarContato, *btnCancelarContato, *btnExcluirContato,
        *btnIncluirTamanho, *btnAlterarTamanho, *btnGravarTamanho, *btnExcluirTamanho, *cxGravar, *cxSair;
    TCampoListaDB* lstServicosCep; // the hidden list beside the CEP
    TGradeBS *gridContatos, *gridTamanho;
    TCaixasCadPessoa caixas;

protected:
    void showEvent(QShowEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    void closeEvent(QCloseEvent* e) override;
    bool eventFilter(QObject* alvo, QEvent* e) override;

private:
    // The constructor's steps, in order.
    void PrepararDetalhes();
    void MontarPaginas(QWidget* corpo);
    void MontarRodape(TRodapeBS* rodape);
    void LigarAosConjuntos();
    void LigarSinais();
    void MontarBasicos(QWidget* pg);
    void MontarAdicionais(QWidget* pg);
    void MontarAutorizados(QWidget* pg);
    void MontarContatos(QWidget* pg);
    void MontarEspecial(QWidget* pg);
    void Consolidar();
    void AbrirDetalhe(db::ConsultaDados& q, TGradeBS* grade);
    void Focar(const QString& nome);
    void MostrarFalha(const TFalhaDaGravacao& f);
    void IncluirNaFicha(const QString& oQue, std::function<void()> incluir);
    bool FotoEditavel();
    void MostrarFoto();
    void KvCEP1BuscaEfetuada();
    void BuscarCEP(const QString& cep);
    void SairDaCidade();
    void SairDaFantasia();
    void FecharSemGravar();

    struct Impl;
    std::unique_ptr<Impl> d;
    QWidget* FFundo = nullptr;
};

} // namespace kalvo
