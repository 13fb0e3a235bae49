// What the right panel hands the component of the view it shows.
export interface RightPanelViewProps {
  // The outline's collapse-all state.
  collapsed?: boolean;
  // The panel's filter text.
  searchQuery?: string;
  // The "Sort links" / "Sort tags" button's state: false keeps each panel's own order.
  sorted?: boolean;
  // Raised by one each time "Add property" is pressed.
  addRequest?: number;
}
