// The interface's root until the workspace lands: the product name and the state of the vault.
export function App() {
  return (
    <main class="welcome">
      <h1>Tessary</h1>
      <p>No vault is open.</p>
    </main>
  );
}
