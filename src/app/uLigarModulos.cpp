// The program's bindings, in a library so the whole-program tests bind what the executable binds.

#include "app/uLigarModulos.h"

#include "app/ligacoes/Ligacoes.h"

// Every seam of the program is bound from src/app and only from there: the modules that exist go to
// the start-up, the login, the data module's services and the reports; a member left unbound
// means that module is absent.
void kalvo::LigarModulos()
{
    using namespace kalvo::ligacoes;
    LigarAcessoEConfiguracao();
    LigarModulosDaPartida();
    LigarCadastros();
    LigarNFe();
    LigarSat();
    LigarNotasDoEstoque();
    LigarTef();
    LigarSmartPos();
    LigarPix();
    LigarPagamento();
    LigarTelaDeVenda();
    LigarModoLocal();
    LigarAtualizador();
    LigarBoletos();
    LigarRelatorios();
}
